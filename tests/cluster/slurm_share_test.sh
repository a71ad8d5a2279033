#!/usr/bin/env bash
# scripts/cluster/slurm-convert.sh on a Slurm cluster of one node started
# here, with as many shards as names: names of one folder that compete for
# one output name, the folder written as "d", "./d" and "d//", come out under
# the same names and with the same bytes as from one local run, none
# replacing another's output, OUTDIR keeping its mode; a link planted in
# OUTDIR is not written through. Needs root (exit status 77 when it cannot
# run).
#   slurm_share_test.sh PELTO SOURCE_DIR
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
work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-slurm-share.XXXXXX")
chmod 711 "$work"
cleanup() {
  stop_slurm_cluster
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_slurm_cluster "$work/slurm"
cd "$work"
export XDG_CONFIG_HOME=$work/config
mkdir -p pages/d
for name in e.html e.htm e.xhtml; do
  printf '<p>page %s\n' "$name" >"pages/d/$name"
done
printf '%s\0' pages/d/e.html ./pages/d/e.htm pages//d/e.xhtml >list
options=(--rename --line-ends lf --output-encoding utf-8)
mkdir single
"$pelto" --console "${options[@]}" --mirror-root pages --output-dir single --files-from list --null 2>single.log ||
  { echo "the local run failed"; cat single.log; exit 1; }
# OUTDIR made beforehand with a mode of its own, which it keeps.
mkdir spread
chmod 751 spread
bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --mirror-root pages --pelto "$pelto" "${options[@]}" \
  list spread 3 >summary 2>convert.log || { echo "slurm-convert failed:"; cat summary convert.log; exit 1; }
same_tree single spread
[ "$(find spread -type f | wc -l)" -eq 3 ] || { echo "not three outputs"; find spread; exit 1; }
grep -q '^3 converted, 0 skipped, 0 failed in ' summary || { echo "wrong summary:"; cat summary; exit 1; }
# A user of a Japanese locale: the shards' summary lines are read back all the same.
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  LC_ALL=ja_JP.UTF-8 bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --mirror-root pages --pelto "$pelto" \
    "${options[@]}" list japanese 3 >summary.ja 2>convert.ja.log ||
    { echo "slurm-convert failed under ja_JP.UTF-8:"; cat summary.ja convert.ja.log; exit 1; }
  grep -q '^3 converted, 0 skipped, 0 failed in ' summary.ja || { echo "wrong summary:"; cat summary.ja; exit 1; }
  same_tree single japanese
else
  echo "(no ja_JP.UTF-8 locale: the run under it is left out)"
fi
[ "$(stat -c %a spread)" = 751 ] || { echo "OUTDIR's mode went from 751 to $(stat -c %a spread)"; exit 1; }

# A link planted in OUTDIR (--overwrite) where a folder of outputs goes:
# nothing is written through it; the shard that holds it (one shard, with a
# page beside the folder) fails whole, puts nothing into OUTDIR, and its log
# names the link.
printf '<p>page top\n' >pages/top.html
cp list list.top
printf '%s\0' pages/top.html >>list.top
mkdir planted outside
ln -s ../outside planted/d
status=0
bash "$source_dir/scripts/cluster/slurm-convert.sh" --null --overwrite --mirror-root pages --pelto "$pelto" \
  "${options[@]}" list.top planted 1 >summary 2>convert.log || status=$?
[ "$status" -eq 1 ] || { echo "a planted link: exit status $status, not 1"; cat summary convert.log; exit 1; }
[ -z "$(ls -A outside)" ] || { echo "written outside OUTDIR:"; ls -lA outside; exit 1; }
[ "$(ls -A planted)" = d ] || { echo "the shard that failed moved outputs:"; ls -lA planted; exit 1; }
grep -qs "planted/d is a link or a file, not a folder" .pelto-slurm.*/slurm.0.*.out ||
  { echo "no word of the link:"; cat convert.log .pelto-slurm.*/slurm.0.*.out; exit 1; }
echo ok
