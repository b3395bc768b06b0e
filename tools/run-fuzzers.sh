#!/usr/bin/env bash
# Runs every fuzz harness in turn for FUZZ_SECONDS each (default 600) on a
# copy of its seed corpus; ends non-zero if any harness found something.
# FUZZ_HARNESSES="flu lines" runs only those (e.g. two runners side by side).
# Every input must finish within a second and stay within the memory limits:
# a reader never allocates much more than its input can justify.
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
  if ! "$harness" "$work/corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=1 -max_len=4096 \
       -rss_limit_mb=1024 -malloc_limit_mb=16 -close_fd_mask=3 -print_final_stats=1 \
       -artifact_prefix="$work/findings/" 2> "$work/log"; then
    echo "fuzz $name: finding, see $work/log and $work/findings/"
    tail -n 40 "$work/log"
    status=1
  else
    grep -E 'DONE|stat::' "$work/log" | sed "s/^/  /"
  fi
done
exit $status
