#!/bin/sh
# One fuzzing run of one target, at the lowest priority, carrying the work over:
#   run_target.sh BUILD_DIR NAME seconds N   runs for N seconds
#   run_target.sh BUILD_DIR NAME goal        runs the executions the target still lacks
# New inputs go into the kept corpus fuzz/corpus/NAME, which is then minimised again
# (-merge=1); the run's executions and coverage go into fuzz/ledger.tsv; a finding lands
# in BUILD_DIR/fuzz-work/NAME/ and ends the run with a non-zero status.
set -eu
build=$1 name=$2 mode=$3
src=$(cd "$(dirname "$0")" && pwd)
bin=$build/fuzz/ondrel_$name
kept=$src/corpus/$name
work=$build/fuzz-work/$name
seeds=$build/fuzz-corpus/$name
mkdir -p "$work" "$kept" "$seeds"
case $mode in
  seconds) limit="-max_total_time=$4" ;;
  goal)
    left=$(python3 "$src/ledger.py" remaining "$name")
    if [ "$left" -eq 0 ]; then echo "$name: goal reached"; exit 0; fi
    limit="-runs=$left" ;;
  *) echo "run_target.sh: mode is seconds or goal" >&2; exit 2 ;;
esac
log=$work/run-$(date +%Y%m%d-%H%M%S).log
status=0
# Allocation stacks in reports and a long quarantine cost a stack walk per malloc and
# madvise calls: about half the time of a target that allocates per record. A finding
# is still caught; rerun its input alone for the full report.
ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:quarantine_size_mb=16} \
nice -n 19 "$bin" $limit -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/finding-" "$kept" "$seeds" >"$log" 2>&1 || status=$?
python3 "$src/ledger.py" add "$name" "$log"
if [ $status -ne 0 ]; then
  grep -E "==ERROR|SUMMARY|Test unit written" "$log" >&2 || tail -5 "$log" >&2
  exit $status
fi
rm -rf "$work/merged" && mkdir "$work/merged"
nice -n 19 "$bin" -merge=1 "$work/merged" "$kept" >"$work/merge.log" 2>&1
rm -f "$kept"/* && cp "$work/merged"/* "$kept"/
