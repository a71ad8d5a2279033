#!/usr/bin/env bash
# scripts/cluster/ssh-convert.sh on this machine alone (host ":", no ssh),
# with shares of one name: names that compete for one output name (a.html
# and a.htm, p.html and p.1.html, x.txt and x.pelto.html, the same folder written as "d", "./d" and
# "d//") come out under the
# same names and with the same bytes as from one local run, none replacing
# another's output.
#   ssh_share_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/cluster/make_pages.sh"

command -v parallel >/dev/null || { echo "SKIP: GNU parallel is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-share-test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME=$work/config

mkdir -p pages/d "pages/with blank"
: >list
for name in a.html a.htm p.html p.1.html x.txt x.pelto.html b.html "with blank/c.html" "with blank/c.htm"; do
  printf '<p>page %s\n' "$name" >"pages/$name"
  printf '%s\0' "pages/$name" >>list
done
# One folder written three ways: the three names still compete for e.txt.
for name in e.html e.htm e.xhtml; do
  printf '<p>page d/%s\n' "$name" >"pages/d/$name"
done
printf '%s\0' pages/d/e.html ./pages/d/e.htm pages//d/e.xhtml >>list
options=(--rename --line-ends lf --output-encoding utf-8)
mkdir single
"$pelto" --console "${options[@]}" --mirror-root pages --output-dir single --files-from list --null 2>single.log ||
  { echo "the local run failed"; cat single.log; exit 1; }
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --share 1 --mirror-root pages --pelto "$pelto" "${options[@]}" \
  list shared : 2>convert.log || { echo "ssh-convert failed:"; tail convert.log; exit 1; }
same_tree single shared
[ "$(find shared -type f | wc -l)" -eq 12 ] || { echo "not twelve outputs"; find shared; exit 1; }
if ls -A | grep -q '^\.pelto-ssh'; then echo "the runs' folder was left"; exit 1; fi

# The runs' own folders are private (0700); OUTDIR keeps the mode it had, or
# gets the umask's where the script makes it, as do the folders made in it.
mkdir kept
chmod 751 kept
for outdir in kept made; do
  (umask 027 && bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --share 1 --mirror-root pages \
     --pelto "$pelto" "${options[@]}" list "$outdir" : 2>convert.log) ||
    { echo "ssh-convert into $outdir failed:"; tail convert.log; exit 1; }
done
modes=$(stat -c '%a %n' kept made made/d)
[ "$modes" = $'751 kept\n750 made\n750 made/d' ] || { echo "unexpected modes:"; echo "$modes"; exit 1; }

# Links planted in OUTDIR (--overwrite), to a folder and a file outside it:
# nothing is written through them. A link where a folder of outputs goes
# fails the share that holds it, which puts nothing into OUTDIR, and says
# so; an output named like a link replaces the link.
mkdir -p planted planted-file outside
echo PRECIOUS >outside/e.txt
ln -s ../outside planted/d
ln -s ../outside/a.txt planted/a.txt
ln -s ../outside/a.txt planted-file/a.txt
status=0
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --overwrite --share 100 --mirror-root pages \
  --pelto "$pelto" "${options[@]}" list planted : 2>convert.log || status=$?
[ "$status" -eq 1 ] || { echo "a link where a folder goes: exit status $status, not 1"; tail convert.log; exit 1; }
[ "$(cd planted && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./a.txt ./d " ] ||
  { echo "the share that failed moved outputs:"; find planted; exit 1; }
grep -q "planted/d is a link or a file, not a folder" convert.log || { echo "no word of the link:"; tail convert.log; exit 1; }
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --overwrite --share 100 --mirror-root pages \
  --pelto "$pelto" "${options[@]}" list planted-file : 2>convert.log ||
  { echo "a link where an output goes: ssh-convert failed:"; tail convert.log; exit 1; }
same_tree single planted-file
[ "$(ls -A outside)" = e.txt ] && [ "$(cat outside/e.txt)" = PRECIOUS ] ||
  { echo "written outside OUTDIR:"; ls -lA outside; exit 1; }

# OUTDIR a file: a usage error, said in one line, the file as it was.
echo notes >a-file
status=0
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --pelto "$pelto" list a-file : 2>convert.log || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <convert.log)" -eq 1 ] && [ "$(cat a-file)" = notes ] ||
  { echo "OUTDIR a file: exit status $status, messages:"; cat convert.log; exit 1; }
echo ok
