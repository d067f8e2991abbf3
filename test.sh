#!/usr/bin/env bash
# Installs what is missing, builds the default, ASan+UBSan, Release and fuzz
# presets (Release: the program and its installed files; fuzz: the fuzz
# targets) and the web page, runs each fuzz target for a short time, then the
# whole suite in the default and the ASan+UBSan builds through CTest, one test
# a core at a time. Each build and the fuzzing print their time and processor
# time; CTest prints its own time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
cores="$(nproc)"
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
# Sets cpu_used: the seconds of processor time finished child processes have
# used so far (times runs in this shell: a subshell would count its own).
child_cpu() {
  times > "$times_file"
  cpu_used=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
}
stage() {
  local name="$1" start=$SECONDS before rc=0
  child_cpu
  before=$cpu_used
  shift
  "$@" || rc=$?
  child_cpu
  echo "== $name: $((SECONDS - start)) s, processor $((cpu_used - before)) s"
  return $rc
}
for preset in default asan release fuzz; do
  stage "build $preset" scripts/setup.sh "$preset"
done
# The web page (build-web/), which the page's test under CTest opens in Chromium.
stage "build web" scripts/build-web.sh
status=0
stage "fuzz" fuzz/run.sh "${VISTREL_FUZZ_SECONDS:-30}" || status=1
ctest --preset default -j "$cores" || status=1
ctest --preset asan -j "$cores" || status=1
exit $status
