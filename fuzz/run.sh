#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 30) from the seed corpora,
# in the "fuzz" build, or only the TARGETs named. A longer run:
# fuzz/run.sh 3600; one target: fuzz/run.sh 600 fuzz_screen
# Prints executions and time per target; fails on any crash or report.
# VISTREL_FUZZ_JOBS targets run at once (default: one a core).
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
# Third-party leaks (the display libraries' own) are kept out of the verdict.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
jobs="${VISTREL_FUZZ_JOBS:-$(nproc)}"
started=()
# One target in the background; its verdict goes to $work/TARGET.verdict.
fuzz_one() {
  local target="$1" seeds="$2"; shift 2
  local corpus="$work/corpus-$target" log="$work/$target.log" verdict="$work/$target.verdict"
  mkdir -p "$corpus" "$work/crashes"
  if "$build/$target" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
       -artifact_prefix="$work/crashes/$target-" "$@" "$corpus" "$work/seeds/$seeds" > "$log" 2>&1; then
    local runs
    runs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    echo "fuzz $target: ${runs:-finished} (corpus $(ls "$corpus" | wc -l) inputs)" > "$verdict"
  else
    { echo "fuzz $target: FAILED, see $log"; tail -40 "$log"; } > "$verdict"
  fi
}
run() {
  local target="$1"
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $target "* ]]; then return; fi
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  rm -f "$work/$target.verdict"
  fuzz_one "$@" &
  started+=("$target")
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
run fuzz_packers packers -max_len=4096 -timeout=30
wait
status=0
for target in "${started[@]}"; do
  cat "$work/$target.verdict" 2>/dev/null || echo "fuzz $target: FAILED, no verdict"
  grep -q "^fuzz $target: FAILED" "$work/$target.verdict" 2>/dev/null && status=1
done
exit $status
