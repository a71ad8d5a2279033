#!/usr/bin/env bash
# One task of the job array that slurm-convert.sh submits: converts the shard
# numbered $SLURM_ARRAY_TASK_ID with as many workers as the task has CPUs into
# a folder of its own, moves the outputs into OUTDIR once the shard is done,
# and records how it ended. Started by sbatch as
#   slurm-task.sh STATE ATTEMPT OUTDIR PELTO [PELTO OPTIONS...]
# STATE holds the shards (shard.N); the task writes log.ATTEMPT.N (pelto's
# messages, its summary line last) and, once the shard's outputs are in
# OUTDIR, status.ATTEMPT.N ("EXIT START END": pelto's exit status, the times
# in seconds since 1970). A task that is killed or whose node is lost leaves
# no status and nothing in OUTDIR; its own folder is removed by the script.
set -uo pipefail
state=$1
attempt=$2
outdir=$3
pelto=$4
shift 4
shard=${SLURM_ARRAY_TASK_ID:?not started as a task of a job array}
start=$(date +%s.%N)
stage=$state/out.$attempt.$shard
rm -rf -- "$stage"
mkdir -- "$stage" || exit 3
# slurm-convert.sh reads the summary line back, so pelto writes its messages
# in English here whatever language the user reads; the locale's encoding
# (that of the names) stays.
if [ -n "${LC_ALL:-}" ]; then
  export LC_CTYPE=$LC_ALL
  unset LC_ALL
fi
export LC_MESSAGES=C
"$pelto" --console --summary --jobs "${SLURM_CPUS_ON_NODE:-0}" --files-from "$state/shard.$shard" \
  --output-dir "$stage" "$@" </dev/null 2>"$state/log.$attempt.$shard"
status=$?
# Only a shard that pelto went through to its end is moved (a signal gives
# 128 and more), by move_outputs, which slurm-convert.sh put in STATE: it
# follows no link that is in OUTDIR already.
[ "$status" -lt 126 ] || exit "$status"
. "$state/move-outputs.sh" && move_outputs "$stage" "$outdir" || exit 3
rm -rf -- "$stage"
# Written under another name and moved into place, so that the status is
# read whole or not at all.
printf '%s %s %s\n' "$status" "$start" "$(date +%s.%N)" >"$state/.status.$attempt.$shard" &&
  mv -f -- "$state/.status.$attempt.$shard" "$state/status.$attempt.$shard"
exit "$status"
