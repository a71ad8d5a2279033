#!/usr/bin/env bash
# The cost of running a batch as a Slurm job array, on a Slurm cluster of one
# node started on this machine (as the tests start it; needs root, Debian's
# slurm-wlm and munge): PAGES large pages (default 1,000; 100 KB to 1 MB,
# the batch bench's page body) converted
# - directly, `pelto --console --jobs CPUS` (one batch, as many workers as CPUs);
# - by scripts/cluster/slurm-convert.sh with the default shards (four a
#   node) and with one shard of all CPUs, the scheduler's start-up included;
# best of RUNS runs each, and the ratio of each Slurm run to the direct one.
# The start-up alone: slurm-convert.sh on four tiny pages (whole run), and
# the time from submission to a task's start (its summary gives the mean).
# Each Slurm run starts on an idle node (the wait for it is not timed).
#   bench/cluster_bench.sh [PELTO_BINARY] [PAGES] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pelto=$(realpath "${1:-build/pelto}")
pages=${2:-1000}
runs=${3:-3}
[ -x "$pelto" ] || { echo "no program at $pelto (build it first)" >&2; exit 1; }
. "$root/tests/cluster/slurm_cluster.sh"
missing=$(slurm_cluster_missing)
[ -z "$missing" ] || { echo "cannot start a Slurm cluster here: $missing" >&2; exit 1; }
cpus=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-cluster-bench.XXXXXX")
chmod 711 "$work"
trap 'stop_slurm_cluster; rm -rf -- "$work"' EXIT
start_slurm_cluster "$work/slurm"
export XDG_CONFIG_HOME=$work/config

# The batch bench's page body (bench/page_body.sh), repeated to 1 MB; each
# page is a head of it between 100 KB and 1 MB, the sizes spread by a fixed
# sequence.
. "$root/bench/page_body.sh"
printf '%s\n' "$body" >"$work/unit"
for ((r = 0; r < 10; r++)); do cat "$work/unit"; done >"$work/unit10"
for ((r = 0; r < 50; r++)); do cat "$work/unit10"; done >"$work/big"
mkdir -p "$work/large" "$work/tiny"
for ((i = 0; i < pages; i++)); do
  printf -v name 'L%04d.html' "$i"
  { printf '<html><head><title>%d</title></head><body>\n' "$i"
    head -c $((100000 + (i * 7919 % 200) * 4500)) "$work/big"
    printf '</body></html>\n'; } >"$work/large/$name"
done
for i in 0 1 2 3; do printf '<p>tiny %d\n' "$i" >"$work/tiny/t$i.html"; done
cd "$work"
find large -name '*.html' | sort >large.list
find tiny -name '*.html' | sort >tiny.list
bytes=$(cat large/*.html | wc -c)
echo "$pages large pages, $bytes bytes; one node of $cpus CPUs"

now() { date +%s%N; }
best_direct() {
  local best=0 t0 t1 r
  for ((r = 0; r < runs; r++)); do
    rm -rf out && mkdir out && sync
    t0=$(now)
    "$pelto" --console --jobs "$cpus" --mirror-root large --output-dir out --files-from large.list 2>/dev/null
    t1=$(now)
    [ "$best" -eq 0 ] || [ $((t1 - t0)) -lt "$best" ] || continue
    best=$((t1 - t0))
  done
  echo "$best"
}
# best_slurm LIST [SHARDS]: the best wall time in ns; the best run's summary in $work/summary.
best_slurm() {
  local best=0 t0 t1 r w
  for ((r = 0; r < runs; r++)); do
    rm -rf out && sync
    for ((w = 0; w < 100; w++)); do
      [ -n "$(squeue -h -o %i)" ] || break
      sleep 0.1
    done
    t0=$(now)
    bash "$root/scripts/cluster/slurm-convert.sh" --pelto "$pelto" "$1" out ${2:+"$2"} >summary.run 2>/dev/null
    t1=$(now)
    [ "$best" -eq 0 ] || [ $((t1 - t0)) -lt "$best" ] || continue
    best=$((t1 - t0))
    cp summary.run summary
  done
  echo "$best"
}
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

direct=$(best_direct)
printf 'direct, --jobs %d            : %s s  %6.0f MB/s\n' "$cpus" "$(seconds "$direct")" \
  "$(awk -v b="$bytes" -v ns="$direct" 'BEGIN { print b / ns * 1e3 }')"
for shards in "" 1; do
  if [ -n "$shards" ]; then t=$(best_slurm large.list "$shards"); label="slurm, 1 shard of $cpus CPUs "
  else t=$(best_slurm large.list); label="slurm, default shards (4)   "; fi
  printf '%s: %s s  %6.0f MB/s  x%s of direct  [%s]\n' "$label" "$(seconds "$t")" \
    "$(awk -v b="$bytes" -v ns="$t" 'BEGIN { print b / ns * 1e3 }')" "$(ratio "$t" "$direct")" "$(cat summary)"
done
t=$(best_slurm tiny.list)
printf 'slurm, 4 tiny pages (start-up): %s s  [%s]\n' "$(seconds "$t")" "$(cat summary)"
