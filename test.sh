#!/usr/bin/env bash
# Installs what is missing, builds the default, ASan+UBSan, Release and fuzz
# presets (Release: the program and its installed files; fuzz: the fuzz
# targets), runs each fuzz target for a short time, then the whole suite in the
# default and the ASan+UBSan builds through CTest, one test a core at a time.
# Each build and the fuzzing print their time; CTest prints its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
cores="$(nproc)"
stage() {
  local name="$1" start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  echo "== $name: $((SECONDS - start)) s"
  return $rc
}
for preset in default asan release fuzz; do
  stage "build $preset" scripts/setup.sh "$preset"
done
status=0
stage "fuzz" fuzz/run.sh "${VISTREL_FUZZ_SECONDS:-30}" || status=1
ctest --preset default -j "$cores" || status=1
ctest --preset asan -j "$cores" || status=1
exit $status
