#!/usr/bin/env bash
# Runs the conversion fuzzer for a bounded time from the seed corpus:
#   fuzz/run.sh FUZZ_BINARY SECONDS
# The seeds are copied into a scratch corpus, so the repository's corpus is
# never changed; fuzz/pelto.dict gives the mutations the tags and markup that
# act. Exits non-zero on any crash, leak, time-out, memory blow-up
# or sanitizer report, printing the end of the log and keeping the reproducer;
# otherwise prints one summary line.
set -uo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh FUZZ_BINARY SECONDS" >&2
  exit 2
fi
binary=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$binary" ]; then
  echo "fuzz/run.sh: $binary is not an executable" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-fuzz.XXXXXX")
keep=0
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

mkdir -p "$work/corpus" "$work/artifacts"
cp "$here"/corpus/* "$work/corpus/"
seeds=$(ls "$work/corpus" | wc -l)
log=$work/fuzz.log

# UBSan's reports must stop the run like ASan's do; leaks are reported at the
# end of every input that leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

"$binary" "$work/corpus" \
  -dict="$here/pelto.dict" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  >"$log" 2>&1
status=$?

final_stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
runs=$(final_stat number_of_executed_units)
rate=$(final_stat average_exec_per_sec)
rss=$(final_stat peak_rss_mb)
units=$(ls "$work/corpus" | wc -l)

reports=$(grep -cE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|==ERROR:|^SUMMARY: ' "$log")
artifacts=$(ls "$work/artifacts" | wc -l)

if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
  keep=1
  echo "== fuzz log (last 60 lines) =="
  tail -n 60 "$log"
  for f in "$work"/artifacts/*; do
    [ -f "$f" ] || continue
    echo "== reproducer $f ($(wc -c <"$f") bytes), as base64:"
    head -c 4096 "$f" | base64 -w 76
    echo
  done
  echo "fuzz: FAILED after ${runs:-?} runs (exit status $status, $reports sanitizer lines, $artifacts reproducers); log and reproducers kept in $work" >&2
  exit 1
fi

echo "fuzz: ${runs:-?} runs in $seconds s, ${rate:-?} exec/s, corpus $seeds -> $units inputs, peak RSS ${rss:-?} MB: no crash, leak or sanitizer report"
