#!/bin/sh
# The receive path's table for the README: every case of BM_ReceivePathFreedUdp
# (bursty and steady senders; the path beside the plain recvfrom and recvmmsg loops),
# once on the machine as it is and once with BUSY processes spinning beside it, as
# markdown rows.
#
#   bench/receive_table.sh [--before REV] [--busy N] [--filter REGEX]
#
# Builds a Release tree with the benchmarks in build-release (BUILD_DIR overrides);
# with --before REV, also builds REV's program with this tree's benchmark source in
# a scratch worktree and measures it in the same sitting, for a before/after table.
# The load column is the one-minute load average the kernel reported after the case.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-release}
before=""
busy=2
filter="BM_ReceivePathFreedUdp"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    *) echo "usage: $0 [--before REV] [--busy N] [--filter REGEX]" >&2; exit 2 ;;
  esac
done

build_tree() {  # source dir, build dir
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DONDREL_BENCH=ON >/dev/null
  cmake --build "$2" -j "$(nproc)" --target ondrel_bench >/dev/null
}

spinners=""
start_busy() {
  i=0
  while [ "$i" -lt "$busy" ]; do
    sh -c 'while :; do :; done' &
    spinners="$spinners $!"
    i=$((i + 1))
  done
}
stop_busy() {
  for pid in $spinners; do kill "$pid" 2>/dev/null || true; done
  for pid in $spinners; do wait "$pid" 2>/dev/null || true; done
  spinners=""
}
scratch=""
finish() {
  stop_busy
  if [ -n "$scratch" ]; then git -C "$here" worktree remove --force "$scratch" >/dev/null 2>&1 || true; fi
}
trap finish EXIT INT TERM

run() {  # binary, code label, machine label
  out=$(mktemp)
  "$1" --benchmark_filter="$filter" --benchmark_format=json >"$out" 2>/dev/null || true
  python3 "$here/bench/receive_table.py" "$out" "$2" "$3"
  rm -f "$out"
}

# BINARIES="before:PATH after:PATH" measures benchmark binaries built already.
binaries=${BINARIES:-}
if [ -n "$binaries" ]; then
  :
elif [ -n "$before" ]; then
  # A worktree beside this one, built in the same layout, so that ccache finds what
  # an earlier build of that revision compiled; removed at the end.
  scratch="$here/.receive-before"
  git -C "$here" worktree remove --force "$scratch" >/dev/null 2>&1 || true
  git -C "$here" worktree add --detach "$scratch" "$before" >/dev/null
  cp "$here/bench/receive_path_bench.cpp" "$scratch/bench/receive_path_bench.cpp"
  build_tree "$scratch" "$scratch/$(basename "$build")"
  binaries="before:$scratch/$(basename "$build")/bench/ondrel_bench"
fi
if [ -z "${BINARIES:-}" ]; then
  build_tree "$here" "$build"
  binaries="$binaries after:$build/bench/ondrel_bench"
fi

python3 "$here/bench/receive_table.py" --header
for mode in quiet busy; do
  if [ "$mode" = busy ]; then
    [ "$busy" -gt 0 ] || continue
    start_busy
    label="busy: $busy spinning"
  else
    label="as found"
  fi
  for entry in $binaries; do
    run "${entry#*:}" "${entry%%:*}" "$label"
  done
  stop_busy
done
