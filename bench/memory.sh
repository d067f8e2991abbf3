#!/usr/bin/env bash
# Peak resident memory of headless runs on a 1024 x 1024 and a 256 x 256
# plane; the difference must stay under 1 MiB. Needs GNU time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/make_demo" "$work/large.gs0" 1024 1024
"$build/make_demo" "$work/small.gs0" 256 256
peak() {
  /usr/bin/time -f '%M' -o "$work/peak" "$build/vistrel" --no-window --output "$work/out.vtr" "$1" > /dev/null
  cat "$work/peak"
}
large=$(peak "$work/large.gs0")
small=$(peak "$work/small.gs0")
echo "peak resident memory: 1024x1024 ${large} KiB, 256x256 ${small} KiB, difference $((large - small)) KiB"
(( large - small < 1024 ))
