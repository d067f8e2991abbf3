#!/usr/bin/env bash
# Times --export: every output of one dense state, and of 200 states (one
# worker per core). Goals: one state under 60 ms, 200 states under 6 s.
# Run after scripts/setup.sh default.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/states"
"$build/make_dense_states" "$work/states" 200

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
best=""
for run in 1 2 3 4 5; do
  rm -rf "$work/one"
  start=$(date +%s%N)
  "$build/vistrel" --export "$work/one" "$work/states/state0.gs0"
  t=$(ms "$start")
  if [[ -z "$best" || $t -lt $best ]]; then best=$t; fi
done
echo "export of one dense state: best of 5 ${best} ms (goal 60 ms)"

start=$(date +%s%N)
"$build/vistrel" --export "$work/many" "$work/states"/*.gs0
t=$(ms "$start")
echo "export of 200 dense states on $(nproc) cores: ${t} ms (goal 6000 ms)"
echo "files written: $(find "$work/many" -type f | wc -l), $(du -sh "$work/many" | cut -f1)"
