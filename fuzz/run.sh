#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 30) from the seed corpora,
# in the "fuzz" build, or only the TARGETs named. A longer run:
# fuzz/run.sh 3600; one target: fuzz/run.sh 600 fuzz_screen
# Prints executions and time per target; fails on any crash or report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
shift $(($# > 0 ? 1 : 0))
only=("$@")
build="$root/build-fuzz/fuzz"
work="${VISTREL_FUZZ_WORK:-$root/build-fuzz/fuzz-work}"
mkdir -p "$work"
"$build/make_seeds" "$work/seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
status=0
run() {
  local target="$1" seeds="$2"; shift 2
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $target "* ]]; then return; fi
  local corpus="$work/corpus-$target"
  mkdir -p "$corpus" "$work/crashes"
  local log="$work/$target.log"
  if "$build/$target" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
       -artifact_prefix="$work/crashes/$target-" "$@" "$corpus" "$work/seeds/$seeds" > "$log" 2>&1; then
    local runs
    runs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    echo "fuzz $target: ${runs:-finished} (corpus $(ls "$corpus" | wc -l) inputs)"
  else
    echo "fuzz $target: FAILED, see $log"; tail -40 "$log"; status=1
  fi
}
run fuzz_headless_run run -max_len=141000 -timeout=30 -rss_limit_mb=4096
run fuzz_plane_area run -max_len=141000 -timeout=30 -rss_limit_mb=4096
run fuzz_bmp_reader bmp -max_len=200000
run fuzz_dialog_input dialog -max_len=4096
run fuzz_state_loaders formats -max_len=220000 -timeout=30 -rss_limit_mb=4096
run fuzz_screen run -max_len=141000 -timeout=30 -rss_limit_mb=4096
run fuzz_export run -max_len=141000 -timeout=30 -rss_limit_mb=4096
run fuzz_replay replay -max_len=160000 -timeout=30 -rss_limit_mb=4096
run fuzz_movies movies -max_len=65536 -timeout=30 -rss_limit_mb=4096
exit $status
