#!/usr/bin/env bash
# The two modes on the same page, and what detection costs:
#   bench/encoding_bench.sh [BUILD_DIR]      (default: build)
# Writes the page of EngineBench (about 50 MiB; PELTO_BENCH_MIB changes it)
# once in Shift_JIS and once in UTF-8 (the same text: the Shift_JIS page is
# made from the UTF-8 one, so both hold only characters both encodings
# have), and times, best of five (PELTO_BENCH_RUNS), in the same run:
#   pelto - < SJIS            the Shift_JIS mode, detected (declared page)
#   pelto - < SJIS-undeclared the Shift_JIS mode reached by the content tests
#   pelto --encoding shift_jis - < SJIS      no detection at all
#   pelto - < UTF8            the Unicode mode, detected (declared page)
#   pelto - < UTF8-undeclared the Unicode mode reached by the content test
#   cat FILE > /dev/null
# then the peak memory of each against the input's size + 32 MiB, and, where
# valgrind is installed (PELTO_BENCH_CALLGRIND=0 skips it), the instructions
# per input byte of the whole command on the first 5 MB of each page.
set -euo pipefail

bench=encoding_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

"$generator" --size "${PELTO_BENCH_MIB:-50}" --write "$work/raw.html"
# Characters the generator makes up but CP932 does not have are left out.
iconv -c -f CP932 -t UTF-8 "$work/raw.html" | sed 's/<meta charset=Shift_JIS>/<meta charset=UTF-8>/' >"$work/utf8.html"
sed 's/<meta charset=UTF-8>/<meta charset=Shift_JIS>/' "$work/utf8.html" | iconv -f UTF-8 -t CP932 >"$work/sjis.html"
sed 's/<meta charset=UTF-8>//' "$work/utf8.html" >"$work/utf8-undeclared.html"
sed 's/<meta charset=Shift_JIS>//' "$work/sjis.html" >"$work/sjis-undeclared.html"
rm -f "$work/raw.html"
for f in "$work"/*.html; do cat "$f" >/dev/null; done  # into the page cache

cases=(
  "Shift_JIS mode, declared|sjis.html|"
  "Shift_JIS mode, undeclared|sjis-undeclared.html|"
  "Shift_JIS mode, --encoding shift_jis|sjis.html|--encoding shift_jis"
  "Unicode mode, declared|utf8.html|"
  "Unicode mode, undeclared|utf8-undeclared.html|"
  "Unicode mode, --encoding utf-8|utf8.html|--encoding utf-8"
)

t_cat=$(best_of "cat '$work/utf8.html' > /dev/null")
cat_bytes=$(stat -c %s "$work/utf8.html")
printf '%-40s %6s MB/s\n' "cat FILE > /dev/null" "$(rate "$cat_bytes" "$t_cat")"
declare -A speed
for c in "${cases[@]}"; do
  IFS='|' read -r label file opts <<<"$c"
  page=$work/$file
  bytes=$(stat -c %s "$page")
  # shellcheck disable=SC2086
  "$pelto" $opts - <"$page" >/dev/null
  t=$(best_of "'$pelto' $opts - < '$page' > /dev/null")
  speed[$label]=$(rate "$bytes" "$t")
  printf '%-40s %6s MB/s (%.3f s for %d bytes; cat is %.1f times as fast)\n' "$label" "${speed[$label]}" \
    "$(awk -v ns="$t" 'BEGIN { print ns / 1e9 }')" "$bytes" \
    "$(awk -v a="$t" -v b="$t_cat" -v x="$bytes" -v y="$cat_bytes" 'BEGIN { print (a / x) / (b / y) }')"
done
awk -v u="${speed[Unicode mode, declared]}" -v s="${speed[Shift_JIS mode, declared]}" \
  'BEGIN { printf "Unicode mode against the Shift_JIS mode: %.2f (target: at least 1)\n", u / s }'
awk -v a="${speed[Shift_JIS mode, undeclared]}" -v b="${speed[Shift_JIS mode, --encoding shift_jis]}" \
  'BEGIN { printf "detection on an undeclared Shift_JIS page adds %.1f %% (target: under 5)\n", (b / a - 1) * 100 }'
awk -v a="${speed[Unicode mode, undeclared]}" -v b="${speed[Unicode mode, --encoding utf-8]}" \
  'BEGIN { printf "detection on an undeclared UTF-8 page adds %.1f %% (target: under 5)\n", (b / a - 1) * 100 }'

for c in "${cases[@]}"; do
  IFS='|' read -r label file opts <<<"$c"
  page=$work/$file
  bytes=$(stat -c %s "$page")
  target_kib=$(((bytes + 32 * 1048576) / 1024))
  peak=$(peak_kib "'$pelto' $opts - < '$page' > /dev/null")
  verdict=within
  [ "$peak" -gt "$target_kib" ] && verdict=OVER
  printf 'peak memory, %-28s %7d KiB against %7d KiB (input + 32 MiB): %s\n' "$label:" "$peak" "$target_kib" "$verdict"
done

if [ "${PELTO_BENCH_CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null 2>&1; then
  # The first 5 MB of the UTF-8 page, cut at a character, and the same text
  # in Shift_JIS; instructions of the whole command, free of the noise above.
  { head -c 5000000 "$work/utf8.html" | iconv -c -f UTF-8 -t UTF-8 2>/dev/null || true; } >"$work/u5.html"
  iconv -f UTF-8 -t CP932 "$work/u5.html" | sed 's/<meta charset=UTF-8>/<meta charset=Shift_JIS>/' >"$work/s5.html"
  sed 's/<meta charset=UTF-8>//' "$work/u5.html" >"$work/u5-undeclared.html"
  sed 's/<meta charset=Shift_JIS>//' "$work/s5.html" >"$work/s5-undeclared.html"
  declare -A ir
  for c in "${cases[@]}"; do
    IFS='|' read -r label file opts <<<"$c"
    case $file in sjis.html) f=s5.html ;; sjis-undeclared.html) f=s5-undeclared.html ;;
                  utf8.html) f=u5.html ;; utf8-undeclared.html) f=u5-undeclared.html ;; esac
    bytes=$(stat -c %s "$work/$f")
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$pelto" $opts - <"$work/$f" >/dev/null 2>"$work/cg.log"
    ir[$label]=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.log")
    printf 'callgrind, %-36s %10d instructions, %.1f per input byte\n' "$label:" "${ir[$label]}" \
      "$(awk -v i="${ir[$label]}" -v b="$bytes" 'BEGIN { print i / b }')"
  done
  awk -v a="${ir[Shift_JIS mode, undeclared]}" -v b="${ir[Shift_JIS mode, --encoding shift_jis]}" \
    'BEGIN { printf "callgrind: detection on an undeclared Shift_JIS page adds %.1f %% of the instructions\n", (a / b - 1) * 100 }'
  awk -v a="${ir[Unicode mode, undeclared]}" -v b="${ir[Unicode mode, --encoding utf-8]}" \
    'BEGIN { printf "callgrind: detection on an undeclared UTF-8 page adds %.1f %% of the instructions\n", (a / b - 1) * 100 }'
else
  echo "callgrind: skipped"
fi
