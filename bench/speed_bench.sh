#!/usr/bin/env bash
# Every figure of the engine's speed in one run:
#   bench/speed_bench.sh [BUILD_DIR]      (default: build)
# Generates the tag-dense page of EngineBench (about 64 MiB; PELTO_BENCH_MIB
# changes it) in Shift_JIS and in UTF-8, and both with every line end removed,
# then prints for each page
#   - the whole command `pelto --encoding E - < FILE > /dev/null` in MB/s, with
#     the encoding named (the engine alone) and detected (auto), best of five
#     (PELTO_BENCH_RUNS), against `cat FILE > /dev/null` in the same run, and
#     the ratio to cat;
#   - the peak memory of pelto against the input's size + 32 MiB;
# and, for the tag-dense pages, the instructions per input byte of the whole
# process under callgrind on the first 5 MB (PELTO_BENCH_CALLGRIND=0 skips it).
set -euo pipefail

bench=speed_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

# Instructions of the whole process per input byte under callgrind.
instructions_per_byte() {  # encoding, file
  local bytes collected
  bytes=$(stat -c %s "$2")
  collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$pelto" --encoding "$1" - \
    <"$2" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  awk -v i="$collected" -v b="$bytes" 'BEGIN { printf "%.2f", i / b }'
}

mib=${PELTO_BENCH_MIB:-64}
printf '%-14s %-9s %9s %9s %7s %16s %s\n' page encoding "pelto" "cat" "ratio" "peak MiB" "(input + 32)"
for kind in dense dense-utf8 minified minified-utf8; do
  page=$work/$kind.html
  "$generator" --size "$mib" --page "$kind" --write "$page"
  bytes=$(stat -c %s "$page")
  cat "$page" >/dev/null  # into the page cache before anything is timed
  case $kind in *utf8) named=utf-8 ;; *) named=shift_jis ;; esac
  t_cat=$(best_of "cat '$page' > /dev/null")
  for enc in "$named" auto; do
    if ! "$pelto" --encoding "$enc" - <"$page" >/dev/null; then
      echo "speed_bench.sh: pelto failed on $kind" >&2
      exit 1
    fi
    t_pelto=$(best_of "'$pelto' --encoding $enc - < '$page' > /dev/null")
    peak=$(peak_kib "'$pelto' --encoding $enc - < '$page' > /dev/null")
    limit=$(((bytes + 32 * 1048576) / 1024))
    verdict=within
    [ "$peak" -gt "$limit" ] && verdict=OVER
    printf '%-14s %-9s %4s MB/s %4s MB/s %6.3f %7.1f %s %6.1f\n' "$kind" "$enc" \
      "$(rate "$bytes" "$t_pelto")" "$(rate "$bytes" "$t_cat")" \
      "$(awk -v a="$t_cat" -v b="$t_pelto" 'BEGIN { print a / b }')" \
      "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$verdict" "$(awk -v k="$limit" 'BEGIN { print k / 1024 }')"
  done
done
echo "(ratio: the speed of pelto as a share of the speed of cat on the same page, best of $runs each)"

if [ "${PELTO_BENCH_CALLGRIND:-1}" = 0 ]; then
  echo "callgrind: skipped (PELTO_BENCH_CALLGRIND=0)"
elif command -v valgrind >/dev/null 2>&1; then
  for kind in dense dense-utf8; do
    case $kind in *utf8) named=utf-8 ;; *) named=shift_jis ;; esac
    head -c 5000000 "$work/$kind.html" >"$work/first5"
    printf 'callgrind, whole process, first 5 MB of %-10s: %s instructions per byte (--encoding %s), %s (auto)\n' \
      "$kind" "$(instructions_per_byte "$named" "$work/first5")" "$named" "$(instructions_per_byte auto "$work/first5")"
  done
else
  echo "callgrind: valgrind is not installed, skipped"
fi
