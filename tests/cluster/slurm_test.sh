#!/usr/bin/env bash
# scripts/cluster/slurm-convert.sh on a Slurm cluster of one node started
# here: 2,000 generated pages in 8 shards come out as the same bytes under the
# same names as from one local run; then one array task is cancelled half-way
# through its shard and the retry brings the same result, with nothing
# temporary left behind. Needs root (exit status 77 when it cannot run).
#   slurm_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
here=$source_dir/tests/cluster
. "$here/slurm_cluster.sh"
. "$here/make_pages.sh"

missing=$(slurm_cluster_missing)
if [ -n "$missing" ]; then
  echo "SKIP: $missing"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-slurm-test.XXXXXX")
chmod 711 "$work"
convert_pid=
cleanup() {
  [ -z "$convert_pid" ] || kill "$convert_pid" 2>/dev/null || true
  stop_slurm_cluster
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_slurm_cluster "$work/slurm"
make_pages "$work" 2000
cd "$work"
export XDG_CONFIG_HOME=$work/config
options=(--rename --line-ends lf --output-encoding utf-8)

mkdir single
status=0
"$pelto" --console "${options[@]}" --mirror-root pages --output-dir single --files-from list --null \
  2>single.log || status=$?
[ "$status" -eq 0 ] || { echo "the local run ended with $status"; tail single.log; exit 1; }
files() { find "$1" -type f -print0 | tr -cd '\0' | wc -c; }
[ "$(files single)" -eq 2000 ] || { echo "the local run made $(files single) files"; exit 1; }

echo "== 8 shards"
start=$(date +%s%N)
bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --pelto "$pelto" "${options[@]}" \
  list spread 8 >summary 2>convert.log || { echo "slurm-convert failed:"; cat summary convert.log; exit 1; }
echo "$(( ($(date +%s%N) - start) / 1000000 )) ms: $(cat summary)"
grep -q '^2000 converted, 0 skipped, 0 failed in .* (8 shards, 0 run again' summary ||
  { echo "unexpected summary: $(cat summary)"; exit 1; }
same_tree single spread
if ls -A | grep -q '^\.pelto-slurm'; then echo "the state folder was left"; exit 1; fi

echo "== one task cancelled half-way, then run again"
export PELTO_REAL=$pelto PELTO_PAUSE_SHARD=3 PELTO_PAUSE_MARK=$work/paused
bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --pelto "$here/pausing_pelto.sh" "${options[@]}" \
  list retried 8 >summary 2>convert.log &
convert_pid=$!
for ((i = 0; i < 600; i++)); do
  [ ! -e paused ] || break
  sleep 0.1
done
[ -e paused ] || { echo "shard 3 did not reach its pause"; cat convert.log; exit 1; }
job=$(squeue -h -o %F | head -n 1)
# The shard is half done: its outputs so far are in its own folder, none in
# the output folder yet.
made=$(files .pelto-slurm.*/out.1.3)
[ "$made" -gt 0 ] || { echo "shard 3 made nothing before its pause"; exit 1; }
scancel "${job}_3"
status=0
wait "$convert_pid" || status=$?
convert_pid=
[ "$status" -eq 0 ] || { echo "slurm-convert ended with $status:"; cat summary convert.log; exit 1; }
echo "$(cat summary)"
grep -q '^2000 converted, 0 skipped, 0 failed in .* (8 shards, 1 run again' summary ||
  { echo "unexpected summary: $(cat summary)"; exit 1; }
same_tree single retried
leftover=$(find retried -name '.*' | head -n 5)
[ -z "$leftover" ] || { echo "temporary files left: $leftover"; exit 1; }
if ls -A | grep -q '^\.pelto-slurm'; then echo "the state folder was left"; exit 1; fi

echo "== a page that cannot be read: counted, not run again"
unset PELTO_PAUSE_SHARD
cp list list.missing
printf '%s\0' pages/d0/e0/missing.html >>list.missing
status=0
bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --pelto "$pelto" "${options[@]}" \
  list.missing failing 8 >summary 2>convert.log || status=$?
echo "$(cat summary)"
[ "$status" -eq 1 ] || { echo "slurm-convert ended with $status, not 1"; cat convert.log; exit 1; }
grep -q '^2000 converted, 0 skipped, 1 failed in .* (8 shards, 0 run again' summary ||
  { echo "unexpected summary: $(cat summary)"; exit 1; }
same_tree single failing
# The logs stay for a run that failed, and say where.
grep -q "the logs are in $work/.pelto-slurm" convert.log || { echo "no word of the logs:"; cat convert.log; exit 1; }
echo "ok"
