#!/usr/bin/env bash
# Installs what is missing, builds the default and the ASan+UBSan presets, and
# runs the whole suite in both through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" default asan
cd "$root"
status=0
ctest --preset default || status=1
ctest --preset asan || status=1
exit $status
