#!/usr/bin/env bash
# Pages made to be slow, against cat:
#   bench/hostile_bench.sh [BUILD_DIR]      (default: build)
# Writes three pages (PELTO_BENCH_MIB MiB each, default 16) and times,
# best of five (PELTO_BENCH_RUNS):
#   pelto --encoding UTF-7 - < "+999..."      a fault at nearly every byte
#   pelto - < '<script>"' and "&#&#&#..."     a script string cut into runs of one byte
#   pelto --encoding UCS-4LE --output-encoding ascii - < 0xA1 0xA1 ...
#                                             a U+FFFD per byte, each written as "&#65533;"
#   cat FILE > /dev/null
# then the peak memory of each against the input's size + 32 MiB.
set -euo pipefail

bench=hostile_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

mib=${PELTO_BENCH_MIB:-16}
[[ $mib =~ ^[1-9][0-9]*$ ]] || { echo "$bench: PELTO_BENCH_MIB must be a positive number" >&2; exit 2; }
bytes=$((mib * 1048576))
{ printf '+'; head -c "$((bytes - 1))" /dev/zero | tr '\0' 9; } >"$work/utf7.html"
{ printf '<script>"'; head -c "$((bytes - 9))" /dev/zero | tr '\0' '#' | sed 's/##/\&#/g'; } >"$work/script.html"
head -c "$bytes" /dev/zero | tr '\0' '\241' >"$work/ucs4.html"
for f in "$work"/*.html; do cat "$f" >/dev/null; done  # into the page cache

cases=(
  "UTF-7, a fault per byte|utf7.html|--encoding UTF-7"
  "script string of &#|script.html|"
  "UCS-4LE 0xA1 to ascii|ucs4.html|--encoding UCS-4LE --output-encoding ascii"
)

t_cat=$(best_of "cat '$work/utf7.html' > /dev/null")
printf '%-32s %6s MB/s\n' "cat FILE > /dev/null" "$(rate "$bytes" "$t_cat")"
for c in "${cases[@]}"; do
  IFS='|' read -r label file opts <<<"$c"
  page=$work/$file
  size=$(stat -c %s "$page")
  t=$(best_of "'$pelto' $opts - < '$page' > /dev/null")
  printf '%-32s %6s MB/s (%.3f s for %d bytes; cat is %.0f times as fast)\n' "$label" "$(rate "$size" "$t")" \
    "$(awk -v ns="$t" 'BEGIN { print ns / 1e9 }')" "$size" \
    "$(awk -v a="$t" -v b="$t_cat" 'BEGIN { print a / b }')"
done
for c in "${cases[@]}"; do
  IFS='|' read -r label file opts <<<"$c"
  page=$work/$file
  size=$(stat -c %s "$page")
  target_kib=$(((size + 32 * 1048576) / 1024))
  peak=$(peak_kib "'$pelto' $opts - < '$page' > /dev/null")
  verdict=within
  [ "$peak" -gt "$target_kib" ] && verdict=OVER
  printf 'peak memory, %-24s %7d KiB against %7d KiB (input + 32 MiB): %s\n' "$label:" "$peak" "$target_kib" "$verdict"
done
