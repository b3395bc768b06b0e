#!/usr/bin/env bash
# Runs every fuzz harness in turn for FUZZ_SECONDS each (default 600) on a
# copy of its seed corpus; ends non-zero if any harness found something.
# FUZZ_HARNESSES="flu lines" runs only those (e.g. two runners side by side).
# Inputs are at most 4 KB; each must stay within 1 GB of memory and 16 MB
# per allocation (a reader never allocates much more than its input can
# justify) and finish within a second. On a loaded machine a whole-process
# stall can hold any input up, so libFuzzer stops only at 5 s and keeps every
# input slower than 1 s, and each kept input is timed again on its own: still
# over a second is a finding.
set -u
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-600}
only=${FUZZ_HARNESSES:-}
src=$(cd "$(dirname "$0")/.." && pwd)
status=0
for harness in "$build"/fuzz/fuzz_*; do
  [ -f "$harness" ] && [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  if [ -n "$only" ] && [[ " $only " != *" $name "* ]]; then continue; fi
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "$src/fuzz/$name/corpus/"* "$work/corpus/" 2>/dev/null || true
  dict=()
  [ -f "$src/fuzz/$name/dict" ] && dict=(-dict="$src/fuzz/$name/dict")
  echo "== fuzz $name for ${seconds}s"
  if ! "$harness" "$work/corpus" "${dict[@]}" -max_total_time="$seconds" -max_len=4096 \
       -timeout=5 -report_slow_units=1 -rss_limit_mb=1024 -malloc_limit_mb=16 \
       -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/findings/" 2> "$work/log"; then
    echo "fuzz $name: finding, see $work/log and $work/findings/"
    tail -n 40 "$work/log"
    status=1
    continue
  fi
  grep -E 'DONE|stat::' "$work/log" | sed "s/^/  /"
  for slow in "$work/findings"/slow-unit-*; do
    [ -f "$slow" ] || continue
    if "$harness" "$slow" -timeout=1 -runs=3 -close_fd_mask=3 > "$work/retime.log" 2>&1; then
      echo "  slow once, not again ($(grep -m1 -o 'in [0-9]* ms' "$work/retime.log")): ${slow##*/}"
    else
      echo "fuzz $name: input slower than 1 s: $slow"
      status=1
    fi
  done
done
exit $status
