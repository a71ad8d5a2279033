#!/usr/bin/env bash
# Converts the HTML files named in LIST on several machines over ssh, with
# GNU parallel handing each machine shares of the names.
#
#   ssh-convert.sh [OPTIONS] [--] LIST OUTDIR HOST...
#
# Every HOST must see the files, OUTDIR and pelto under the same paths (a
# shared file system); ":" stands for this machine, and a HOST may be
# anything --sshlogin takes ("4/user@host" runs four shares there at once).
# Relative names are made absolute here, so the folder a login lands in does
# not matter. The outputs go below OUTDIR in the folders of their inputs
# below the mirror root (default: the deepest folder that holds every name).
# Each run writes its share into a folder of its own beside OUTDIR and moves
# the outputs into OUTDIR once the share is done; a share whose run fails
# is given to a machine again (--retries 2), which converts it anew, so a
# lost run leaves nothing half done and nothing twice in OUTDIR. Pelto's
# summary line ends each share's messages. Exit status 0 when every share
# was converted, 1 otherwise, 2 for a usage error.
#
# Options of the script:
#   --null               the names in LIST end in a NUL byte
#   --mirror-root DIR    the folder whose layout OUTDIR mirrors
#   --share N            names in each share (default 500), more where names
#                        that compete for one output would be split
#   --overwrite          OUTDIR may hold files already; outputs replace them
#   --pelto PATH         the program on every machine (default: pelto)
# Every other option goes to pelto, as for slurm-convert.sh. GNU parallel
# reads its own settings from the environment: PARALLEL_SSH (the ssh command,
# with its options) and PARALLEL (more options, --env VAR for instance).
# Without --overwrite, OUTDIR must be empty or new.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=ssh-convert
usage() {
  echo "usage: $program [--null] [--mirror-root DIR] [--share N] [--overwrite] [--pelto PATH] [PELTO OPTIONS] [--] LIST OUTDIR HOST..." >&2
  exit 2
}
fail() {
  echo "$program: $*" >&2
  exit 2
}

pelto=pelto
null=0
mirror_root=
share=500
overwrite=0
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --null) null=1 ;;
    --mirror-root) [ $# -ge 2 ] || usage; mirror_root=$2; shift ;;
    --mirror-root=*) mirror_root=${1#*=} ;;
    --share) [ $# -ge 2 ] || usage; share=$2; shift ;;
    --share=*) share=${1#*=} ;;
    --pelto) [ $# -ge 2 ] || usage; pelto=$2; shift ;;
    --pelto=*) pelto=${1#*=} ;;
    --overwrite) overwrite=1 ;;
    --output-dir | --output-dir=* | --files-from | --files-from=* | --same-folder | --console | \
      --help | --version)
      fail "$1 is set by the script itself" ;;
    --page-width | --encoding | --output-encoding | --line-ends | --layout | --ruby | --jobs)
      [ $# -ge 2 ] || usage; options+=("$1" "$2"); shift ;;
    --) shift; break ;;
    --*) options+=("$1") ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 3 ] || usage
list=$1
outdir=$2
shift 2
hosts=$(IFS=,; echo "$*")
[[ $share =~ ^[1-9][0-9]*$ ]] || fail "--share must be a positive number"
[ -f "$list" ] && [ -r "$list" ] || fail "cannot read the name list $list"
command -v parallel >/dev/null || fail "GNU parallel is not installed"
[ ! -e "$outdir" ] || [ -d "$outdir" ] || fail "$outdir is not a folder"
mkdir -p -- "$outdir" 2>/dev/null || fail "cannot make the folder $outdir"
outdir=$(realpath -- "$outdir")
if [ "$overwrite" -eq 0 ] && [ -n "$(find "$outdir" -mindepth 1 -maxdepth 1 -print -quit)" ]; then
  fail "$outdir is not empty (give --overwrite to replace what is there)"
fi

# The names made absolute, each ended by a NUL, split into shares of about
# --share names each, and the deepest folder common to them all; the shares
# and the runs' own folders beside OUTDIR, on the same file system. A name's
# group is its folder and its file name up to the first dot: the names of a
# group may compete for one output name (a.html and a.htm, p.html and
# p.1.html), so a group is never split between two shares, whose runs would
# each give it the same name and replace each other's output. The groups
# keep the order in which their first names come, and each its names' order.
stages=$(mktemp -d "$(dirname "$outdir")/.pelto-ssh.XXXXXX")
trap 'rm -rf -- "$stages"' EXIT
cp -- "$here/move-outputs.sh" "$stages/"
names=$stages/names
LC_ALL=C awk -v null="$null" -v cwd="$PWD" -v out="$names" -v share="$share" '
  BEGIN { if (null) RS = "\0"; ORS = "\0" }
  {
    name = $0
    if (!null) sub(/\r$/, "", name)
    if (name == "") next
    if (substr(name, 1, 1) != "/") name = cwd "/" name
    slash = match(name, /\/[^\/]*$/)
    folder = substr(name, 1, slash)
    base = substr(name, slash + 1)
    dot = index(base, ".")
    # The folder in the key is written one way however the list writes it
    # ("d/a.html", "./d/a.htm" and "d//a.htm" share one folder).
    kf = "/" folder
    while (gsub(/\/\.\//, "/", kf)) ;
    gsub(/\/\/+/, "/", kf)
    key = kf (dot ? substr(base, 1, dot - 1) : base)
    if (!(key in group)) { group[key] = groups; order[groups++] = key }
    members[key] = members[key] name ORS
    size[key]++
    if (!have_common) { common = folder; have_common = 1 }
    else {
      n = length(common) < length(folder) ? length(common) : length(folder)
      for (i = 1; i <= n && substr(common, i, 1) == substr(folder, i, 1); i++) ;
      common = substr(common, 1, i - 1)
      sub(/[^\/]*$/, "", common)
    }
  }
  END {
    shares = 0; filled = 0
    for (g = 0; g < groups; g++) {
      if (filled == 0) printf "" > (out "." shares)
      printf "%s", members[order[g]] > (out "." shares)
      filled += size[order[g]]
      if (filled >= share) { close(out "." shares); shares++; filled = 0 }
    }
    if (filled > 0) shares++
    ORS = "\n"
    print shares > (out ".count")
    print (have_common ? common : "/") > (out ".root") }' "$list"
[ -n "$mirror_root" ] || mirror_root=$(cat "$names.root")
mirror_root=$(realpath -- "$mirror_root") || fail "cannot resolve the mirror root"

# What each run does on its machine: its share (the file names.N below
# STAGES, on standard input) into a new folder below STAGES, then, when pelto
# went through the share (a signal gives 128 and more), into OUTDIR by
# move_outputs (see move-outputs.sh, put in STAGES), which follows no link
# that is in OUTDIR already.
run='stages=$1
outdir=$2
share=$3
shift 3
stage=$(mktemp -d "$stages/share.XXXXXX") || exit 3
"$@" --output-dir "$stage" <"$stages/names.$share"
status=$?
if [ "$status" -lt 126 ]; then
  . "$stages/move-outputs.sh" && move_outputs "$stage" "$outdir" || status=3
fi
rm -rf -- "$stage"
exit "$status"'
shares=$(cat "$names.count")
[ "$shares" -gt 0 ] || exit 0
parallel --will-cite -q --retries 2 --sshlogin "$hosts" \
  sh -c "$run" sh "$stages" "$outdir" {} \
  "$pelto" --console --summary --files-from - --null --mirror-root "$mirror_root" "${options[@]}" \
  ::: $(seq 0 $((shares - 1)))
