# The common part of the benchmark scripts, sourced by each of them after it
# has set `bench` to its own name and with its arguments:
#   - the build folder (first argument, default build): $pelto and
#     $generator (EngineBench), both checked to exist;
#   - $runs (PELTO_BENCH_RUNS, default 5) and a scratch folder $work, removed
#     on exit;
#   - best_of CMD (best wall time of $runs runs, in ns), rate BYTES NS (MB/s)
#     and peak_kib CMD (peak resident memory of one run, in KiB).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
pelto=$build/pelto
generator=$build/bench/EngineBench
for f in "$pelto" "$generator"; do
  if [ ! -x "$f" ]; then
    echo "$bench: $f is missing; build first (bash scripts/build.sh ${1:-build} -DCMAKE_BUILD_TYPE=Release)" >&2
    exit 2
  fi
done
runs=${PELTO_BENCH_RUNS:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$bench: PELTO_BENCH_RUNS must be a positive number" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# Best wall time of $runs runs of the command given as a string, in ns.
best_of() {
  local best=0 t0 t1 i
  for ((i = 0; i < runs; i++)); do
    t0=$(now)
    bash -c "$1" </dev/null
    t1=$(now)
    if [ "$best" -eq 0 ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}

rate() {  # bytes, ns -> MB/s (10^6 bytes per second)
  awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.0f", (b / 1e6) / (ns / 1e9) }'
}

# Peak resident memory of one run of the command given as a string, in KiB:
# from time(1), or without it by sampling VmHWM of the running process.
peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/peak" bash -c "exec $1" </dev/null
    tail -n 1 "$work/peak"
  else
    bash -c "exec $1" </dev/null &
    local pid=$! v peak=0
    while kill -0 "$pid" 2>/dev/null; do
      v=$(sed -n 's/^VmHWM: *\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$v" ] && peak=$v
      sleep 0.01
    done
    wait "$pid"
    echo "$peak"
  fi
}
