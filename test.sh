#!/usr/bin/env bash
# Installs what is missing, builds the default, ASan+UBSan, Release and fuzz
# presets and the web page, runs each fuzz target for a short time, then the whole suite in the
# default and the ASan+UBSan builds through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" default asan release fuzz
# The web page (build-web/), which the page's test under CTest opens in Chromium.
"$root/scripts/build-web.sh"
cd "$root"
status=0
fuzz/run.sh "${VISTREL_FUZZ_SECONDS:-30}" || status=1
ctest --preset default || status=1
ctest --preset asan || status=1
exit $status
