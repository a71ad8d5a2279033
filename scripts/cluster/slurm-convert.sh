#!/usr/bin/env bash
# Converts the HTML files named in LIST on a Slurm cluster with one job array.
#
#   slurm-convert.sh [OPTIONS] [--] LIST OUTDIR [SHARDS]
#
# LIST holds the names, one a line (or each ended by a NUL with --null); every
# node must see them, and OUTDIR, under the same paths (a shared file
# system). The names are split into SHARDS shards (default: four for each
# node of the partition); each array task converts one shard with
# `pelto --console --jobs $SLURM_CPUS_ON_NODE`. The outputs go below OUTDIR
# in the folders of their inputs below the mirror root (default: the
# deepest folder that holds every name), so names from different folders
# never meet. Names that could compete for one output name (a.html, a.htm,
# a.1.html in one folder) go to the same shard in their given order, so the
# outputs are those of one local run however the shards are scheduled.
#
# Each task writes into a folder of its own and moves its outputs into OUTDIR
# only when its whole shard is done. The script waits for the array; a task
# that ended without finishing its shard (cancelled, killed, its node lost)
# is run once more over that shard in a fresh folder, so nothing half done
# and nothing twice ever reaches OUTDIR. One line sums up: converted,
# skipped, failed, time. Exit status 0 when every task finished and
# converted every file, 1 otherwise, 2 for a usage error or a cluster that
# does not answer (nothing is made then).
#
# Options of the script:
#   --null               the names in LIST end in a NUL byte
#   --mirror-root DIR    the folder whose layout OUTDIR mirrors
#   --cpus-per-task N    CPUs of each task (default: the partition's CPUs
#                        shared among the shards, at most one node's)
#   --overwrite          OUTDIR may hold files already; outputs replace them
#   --pelto PATH         the program (default: pelto on PATH)
# Every other option goes to pelto: --page-width, --encoding,
# --output-encoding, --line-ends, --comments, --rename, ... (an option whose
# value follows as the next argument is one of those listed below; any other
# takes its value as --name=VALUE). A LIST of WARC files with --format jsonl
# or --format wet gives one NAME.jsonl or NAME.warc.wet(.gz) a file. sbatch
# reads its own settings from the environment as usual (SBATCH_PARTITION, SBATCH_TIMELIMIT, SBATCH_ACCOUNT,
# ...). Without --overwrite, OUTDIR must be empty or new.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=slurm-convert
usage() {
  echo "usage: $program [--null] [--mirror-root DIR] [--cpus-per-task N] [--overwrite] [--pelto PATH] [PELTO OPTIONS] [--] LIST OUTDIR [SHARDS]" >&2
  exit 2
}
fail() {
  echo "$program: $*" >&2
  exit 2
}
count_pattern='^[1-9][0-9]*$'

pelto=pelto
null=0
mirror_root=
cpus_per_task=
overwrite=0
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --null) null=1 ;;
    --mirror-root) [ $# -ge 2 ] || usage; mirror_root=$2; shift ;;
    --mirror-root=*) mirror_root=${1#*=} ;;
    --cpus-per-task) [ $# -ge 2 ] || usage; cpus_per_task=$2; shift ;;
    --cpus-per-task=*) cpus_per_task=${1#*=} ;;
    --pelto) [ $# -ge 2 ] || usage; pelto=$2; shift ;;
    --pelto=*) pelto=${1#*=} ;;
    --output-dir | --output-dir=* | --files-from | --files-from=* | --same-folder | --jobs | --jobs=* | \
      --console | --summary | --help | --version)
      fail "$1 is set by the script itself" ;;
    --page-width | --encoding | --output-encoding | --line-ends | --layout | --ruby | --format)
      [ $# -ge 2 ] || usage; options+=("$1" "$2"); shift ;;
    --overwrite) overwrite=1 ;;
    --) shift; break ;;
    --*) options+=("$1") ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 2 ] && [ $# -le 3 ] || usage
list=$1
outdir=$2
shards=${3:-}
[ -z "$shards" ] || [[ $shards =~ $count_pattern ]] || fail "SHARDS must be a positive number: $shards"
[ -z "$cpus_per_task" ] || [[ $cpus_per_task =~ $count_pattern ]] || fail "--cpus-per-task must be a positive number"
[ -f "$list" ] && [ -r "$list" ] || fail "cannot read the name list $list"
for tool in sbatch squeue sinfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (Slurm's client commands)"
done
pelto_path=$(command -v -- "$pelto") || fail "no program $pelto"
pelto_path=$(realpath -- "$pelto_path")
[ ! -e "$outdir" ] || [ -d "$outdir" ] || fail "$outdir is not a folder"

# The cluster answers before anything is made: sinfo's last line of errors
# says why it does not (no configuration, no controller at its address).
partition=()
[ -z "${SBATCH_PARTITION:-}" ] || partition=(-p "$SBATCH_PARTITION")
if ! errors=$(sinfo -h -N "${partition[@]}" -o '%N' 2>&1 >/dev/null); then
  errors=$(printf '%s\n' "$errors" | sed -n '/[^[:space:]]/h; ${x;s/^sinfo: //;p}')
  fail "no answer from the Slurm cluster: ${errors:-sinfo failed}"
fi
nodes=$(sinfo -h -N "${partition[@]}" -o '%N' | sort -u | wc -l)
[ "$nodes" -gt 0 ] || fail "sinfo shows no node"
node_cpus=$(sinfo -h -N "${partition[@]}" -o '%c' | sort -n | head -n 1)
[ -n "$shards" ] || shards=$((nodes * 4))
if [ -z "$cpus_per_task" ]; then
  cpus_per_task=$((nodes * node_cpus / shards))
  [ "$cpus_per_task" -ge 1 ] || cpus_per_task=1
  [ "$cpus_per_task" -le "$node_cpus" ] || cpus_per_task=$node_cpus
fi

mkdir -p -- "$outdir" 2>/dev/null || fail "cannot make the folder $outdir"
outdir=$(realpath -- "$outdir")
if [ "$overwrite" -eq 0 ] && [ -n "$(find "$outdir" -mindepth 1 -maxdepth 1 -print -quit)" ]; then
  fail "$outdir is not empty (give --overwrite to replace what is there)"
fi

# The shards, the tasks' records and Slurm's own output beside OUTDIR, on the
# same file system; kept when a task failed or the run was stopped, for the
# logs.
state=$(mktemp -d "$(dirname "$outdir")/.pelto-slurm.XXXXXX")
keep_state=0
trap '[ "$keep_state" -eq 1 ] || rm -rf -- "$state"' EXIT
cp -- "$here/move-outputs.sh" "$state/"
started=$(date +%s.%N)
submitted=$started
# Stopped while waiting: the array is cancelled too.
running_job=
trap 'keep_state=1; [ -z "$running_job" ] || scancel "$running_job"; exit 130' INT
trap 'keep_state=1; [ -z "$running_job" ] || scancel "$running_job"; exit 143' TERM

# Splits the names: a name's group is its folder and its file name up to the
# first dot; each new group goes to the next shard in turn, every name of a
# group to its group's shard, in the order of the list. Writes shard.0 ...
# (each name ended as in LIST), the count of names of each shard (counts),
# and the deepest folder common to all names (root).
LC_ALL=C awk -v shards="$shards" -v state="$state" -v null="$null" '
  BEGIN {
    if (null) { RS = "\0"; ORS = "\0" } else { ORS = "\n" }
    for (s = 0; s < shards; s++) { count[s] = 0; printf "" > (state "/shard." s) }
  }
  {
    name = $0
    if (!null) sub(/\r$/, "", name)
    if (name == "") next
    slash = match(name, /\/[^\/]*$/)
    folder = slash ? substr(name, 1, slash) : ""
    base = slash ? substr(name, slash + 1) : name
    dot = index(base, ".")
    # The folder in the key is written one way however the list writes it
    # ("d/a.html", "./d/a.htm" and "d//a.htm" share one folder).
    kf = "/" folder
    while (gsub(/\/\.\//, "/", kf)) ;
    gsub(/\/\/+/, "/", kf)
    key = kf (dot ? substr(base, 1, dot - 1) : base)
    if (!(key in shard)) shard[key] = groups++ % shards
    s = shard[key]
    print name > (state "/shard." s)
    count[s]++
    if (!have_common) { common = folder; have_common = 1 }
    else {
      n = length(common) < length(folder) ? length(common) : length(folder)
      for (i = 1; i <= n && substr(common, i, 1) == substr(folder, i, 1); i++) ;
      common = substr(common, 1, i - 1)
      sub(/[^\/]*$/, "", common)
    }
  }
  END {
    ORS = "\n"
    for (s = 0; s < shards; s++) { close(state "/shard." s); print count[s] > (state "/counts") }
    print (common == "" ? "." : common) > (state "/root")
  }' "$list"
total=$(awk '{ n += $1 } END { print n + 0 }' "$state/counts")
[ -n "$mirror_root" ] || mirror_root=$(cat "$state/root")
mirror_root=$(realpath -- "$mirror_root") || fail "cannot resolve the mirror root"

pelto_options=(--mirror-root "$mirror_root")
[ "$null" -eq 0 ] || pelto_options+=(--null)
pelto_options+=("${options[@]}")

# run_array ATTEMPT INDEXES: submits the tasks of the shards in INDEXES
# ("0-7", "2,5") and waits until each has recorded its status or none is
# pending or running any more. The records are looked for every 0.2 s (a
# look in the state folder); squeue is asked every 2 s, and may fail to
# answer for at most 5 minutes.
run_array() {
  local attempt=$1 indexes=$2 job out expected silent=0 tick=0
  expected=$(awk -v list="$indexes" 'BEGIN {
    n = split(list, parts, ",")
    for (i = 1; i <= n; i++) { if (split(parts[i], r, "-") == 2) c += r[2] - r[1] + 1; else c++ }
    print c }')
  [ "$attempt" -ne 1 ] || submitted=$(date +%s.%N)
  job=$(sbatch --parsable --array="$indexes" --cpus-per-task="$cpus_per_task" --no-requeue \
          --job-name=pelto-convert --chdir="$PWD" --output="$state/slurm.%a.$attempt.out" \
          "$here/slurm-task.sh" "$state" "$attempt" "$outdir" "$pelto_path" "${pelto_options[@]}") ||
    fail "sbatch did not take the array"
  job=${job%%;*}
  running_job=$job
  echo "$program: job $job, shards $indexes (attempt $attempt)" >&2
  for ((;; tick++)); do
    sleep 0.2
    if [ "$(find "$state" -maxdepth 1 -name "status.$attempt.*" | wc -l)" -ge "$expected" ]; then
      running_job=
      return 0
    fi
    [ $((tick % 10)) -eq 9 ] || continue
    if out=$(squeue -h -j "$job" -o '%i' 2>&1); then
      silent=0
      [ -n "$out" ] || { running_job=; return 0; }
    elif [[ $out == *"Invalid job id"* ]]; then
      running_job=
      return 0
    else
      silent=$((silent + 1))
      [ "$silent" -lt 150 ] || { echo "$program: squeue has not answered for 5 minutes: $out" >&2; return 1; }
    fi
  done
}

# finished ATTEMPT SHARD: whether the shard's task ended by itself in that
# attempt (pelto went through the whole shard and its outputs are in OUTDIR).
finished() {
  local status
  [ -f "$state/status.$1.$2" ] || return 1
  read -r status _ <"$state/status.$1.$2"
  [ "$status" -lt 126 ]
}

run_array 1 "0-$((shards - 1))" || true
last=()
unfinished=()
for ((s = 0; s < shards; s++)); do
  last[s]=1
  finished 1 "$s" || unfinished+=("$s")
done
retried=${#unfinished[@]}
if [ "$retried" -gt 0 ]; then
  echo "$program: running again the shards that did not finish: ${unfinished[*]}" >&2
  # What the unfinished tasks had written stays out of OUTDIR.
  for s in "${unfinished[@]}"; do
    rm -rf -- "$state/out.1.$s"
    last[s]=2
  done
  run_array 2 "$(IFS=,; echo "${unfinished[*]}")" || true
fi

# The sums over the shards: the summary line that ends each finished
# shard's log, and every name of a shard that did not finish as failed.
converted=0 skipped=0 failed=0 ok=1 wait_sum=0 tasks=0
mapfile -t counts <"$state/counts"
for ((s = 0; s < shards; s++)); do
  a=${last[s]}
  if finished "$a" "$s"; then
    read -r status begin _ <"$state/status.$a.$s"
    # (A run over WARC files ends with the records' line behind it.)
    line=$({ grep -E '^[0-9]+ converted, [0-9]+ skipped, [0-9]+ failed' "$state/log.$a.$s" || true; } | tail -n 1)
    if [[ $line =~ ^([0-9]+)\ converted,\ ([0-9]+)\ skipped,\ ([0-9]+)\ failed ]]; then
      converted=$((converted + BASH_REMATCH[1]))
      skipped=$((skipped + BASH_REMATCH[2]))
      failed=$((failed + BASH_REMATCH[3]))
    elif [ "${counts[s]}" -gt 0 ]; then
      failed=$((failed + counts[s]))
    fi
    [ "$status" -eq 0 ] || ok=0
    if [ "$a" -eq 1 ]; then
      wait_sum=$(awk -v w="$wait_sum" -v b="$begin" -v s="$submitted" 'BEGIN { print w + b - s }')
      tasks=$((tasks + 1))
    fi
  else
    failed=$((failed + counts[s]))
    ok=0
  fi
done
ended=$(date +%s.%N)
awk -v c="$converted" -v k="$skipped" -v f="$failed" -v t0="$started" -v t1="$ended" -v n="$shards" \
    -v r="$retried" -v w="$wait_sum" -v m="$tasks" 'BEGIN {
  printf "%d converted, %d skipped, %d failed in %.1f s (%d shards, %d run again", c, k, f, t1 - t0, n, r
  if (m > 0) printf "; the tasks started %.2f s after submission on average", w / m
  printf ")\n" }'
[ "$ok" -eq 1 ] && [ "$converted" -eq "$total" ] && exit 0
keep_state=1
echo "$program: the logs are in $state" >&2
exit 1
