#!/usr/bin/env bash
# Runs every fuzz harness in turn for FUZZ_SECONDS each (default 600) on a
# copy of its seed corpus; ends non-zero on the first finding.
set -u
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-600}
src=$(cd "$(dirname "$0")/.." && pwd)
status=0
for harness in "$build"/fuzz/fuzz_*; do
  [ -f "$harness" ] && [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "$src/fuzz/$name/corpus/"* "$work/corpus/" 2>/dev/null || true
  dict=()
  [ -f "$src/fuzz/$name/dict" ] && dict=(-dict="$src/fuzz/$name/dict")
  echo "== fuzz $name for ${seconds}s"
  if ! "$harness" "$work/corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
       -artifact_prefix="$work/findings/" 2> "$work/log"; then
    echo "fuzz $name: finding, see $work/log and $work/findings/"
    tail -n 40 "$work/log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/log" | sed "s/^/  /"
  fi
done
exit $status
