#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vistrel. Arguments go to the tool;
# without a save state among them it opens the bundled example scene.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" default

args=("$@")
has_state=0
expect_value=0
for arg in "${args[@]}"; do
  if ((expect_value)); then expect_value=0; continue; fi
  case "$arg" in
    --output) expect_value=1 ;;
    --help|--version) has_state=1 ;;
    -*) ;;
    *) has_state=1 ;;
  esac
done
if ((!has_state)); then args+=("$root/build/examples/demo.gs0"); fi
exec "$root/build/vistrel" "${args[@]}"
