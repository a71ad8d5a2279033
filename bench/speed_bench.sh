#!/usr/bin/env bash
# Every figure of the engine's speed in one run:
#   bench/speed_bench.sh [BUILD_DIR]      (default: build)
# Generates the tag-dense page of EngineBench (about 64 MiB; PELTO_BENCH_MIB
# changes it) in Shift_JIS and in UTF-8, and both with every line end removed,
# the page of ordinary Shift_JIS text of encoding_bench.sh (about 50 MiB;
# PELTO_BENCH_MIXED_MIB), and a real page of today full of scripts, styles
# and svg icons repeated to the same size as the tag-dense one
# (PELTO_BENCH_PAGE, else the Rust documentation's page of Vec where a Rust
# tool chain is installed; skipped without one), then prints for
# each page and each layout (classic, and html5: the tag-dense page carries
# the HTML5 doctype)
#   - the whole command `pelto --encoding E --layout L - < FILE > /dev/null`
#     in MB/s, with the encoding named (the engine alone) and detected (auto),
#     best of five (PELTO_BENCH_RUNS), against `cat FILE > /dev/null` in the
#     same run, and the ratio to cat;
#   - the peak memory of pelto against the input's size + 32 MiB;
# and, for the tag-dense pages, the page of ordinary text and the real page,
# the instructions per input
# byte of the whole process under callgrind on the first 5 MB in each layout
# (PELTO_BENCH_CALLGRIND=0 skips it). A pelto without --layout is measured in
# its one layout, the classic one.
set -euo pipefail

bench=speed_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

# The layouts this pelto offers: both where it takes --layout.
if "$pelto" --layout html5 - </dev/null >/dev/null 2>&1; then
  layouts="classic html5"
else
  layouts=only
  echo "(this pelto has no --layout: its one layout, the classic one, is measured)"
fi
# The option that asks for a layout (none for "only", pelto's one layout),
# and the layout's name in the figures.
layout_option() { [ "$1" != only ] && echo "--layout $1"; }
layout_name() { if [ "$1" = only ]; then echo classic; else echo "$1"; fi; }

# Instructions of the whole process per input byte under callgrind.
instructions_per_byte() {  # encoding, layout, file
  local bytes collected
  bytes=$(stat -c %s "$3")
  # shellcheck disable=SC2046
  collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$pelto" --encoding "$1" \
    $(layout_option "$2" || true) - <"$3" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  awk -v i="$collected" -v b="$bytes" 'BEGIN { printf "%.2f", i / b }'
}

# The real page: named, else the Rust documentation's page of Vec.
real=${PELTO_BENCH_PAGE:-}
if [ -z "$real" ] && command -v rustc >/dev/null 2>&1; then
  real=$(rustc --print sysroot)/share/doc/rust/html/std/vec/struct.Vec.html
fi
# mixed: the benchmark's page of ordinary text (EngineBench's default, the
# page of encoding_bench.sh), 50 MiB of Shift_JIS.
kinds="dense dense-utf8 minified minified-utf8 mixed"
if [ -n "$real" ] && [ -r "$real" ]; then
  kinds="$kinds real-utf8"
else
  echo "(no real page: set PELTO_BENCH_PAGE, or install a Rust tool chain)"
fi

mib=${PELTO_BENCH_MIB:-64}
printf '%-14s %-7s %-9s %9s %9s %7s %16s %s\n' page layout encoding "pelto" "cat" "ratio" "peak MiB" "(input + 32)"
for kind in $kinds; do
  page=$work/$kind.html
  if [ "$kind" = real-utf8 ]; then
    "$generator" --size "$mib" --from "$real" --write "$page"
  elif [ "$kind" = mixed ]; then
    "$generator" --size "${PELTO_BENCH_MIXED_MIB:-50}" --page mixed --write "$page"
  else
    "$generator" --size "$mib" --page "$kind" --write "$page"
  fi
  bytes=$(stat -c %s "$page")
  cat "$page" >/dev/null  # into the page cache before anything is timed
  case $kind in *utf8) named=utf-8 ;; *) named=shift_jis ;; esac
  t_cat=$(best_of "cat '$page' > /dev/null")
  for layout in $layouts; do
    option=$(layout_option "$layout" || true)
    for enc in "$named" auto; do
      if ! "$pelto" --encoding "$enc" $option - <"$page" >/dev/null; then
        echo "speed_bench.sh: pelto failed on $kind" >&2
        exit 1
      fi
      t_pelto=$(best_of "'$pelto' --encoding $enc $option - < '$page' > /dev/null")
      peak=$(peak_kib "'$pelto' --encoding $enc $option - < '$page' > /dev/null")
      limit=$(((bytes + 32 * 1048576) / 1024))
      verdict=within
      [ "$peak" -gt "$limit" ] && verdict=OVER
      printf '%-14s %-7s %-9s %4s MB/s %4s MB/s %6.3f %7.1f %s %6.1f\n' "$kind" "$(layout_name "$layout")" "$enc" \
        "$(rate "$bytes" "$t_pelto")" "$(rate "$bytes" "$t_cat")" \
        "$(awk -v a="$t_cat" -v b="$t_pelto" 'BEGIN { print a / b }')" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$verdict" "$(awk -v k="$limit" 'BEGIN { print k / 1024 }')"
    done
  done
done
echo "(ratio: the speed of pelto as a share of the speed of cat on the same page, best of $runs each)"

if [ "${PELTO_BENCH_CALLGRIND:-1}" = 0 ]; then
  echo "callgrind: skipped (PELTO_BENCH_CALLGRIND=0)"
elif command -v valgrind >/dev/null 2>&1; then
  for kind in dense dense-utf8 mixed real-utf8; do
    [ -f "$work/$kind.html" ] || continue
    case $kind in *utf8) named=utf-8 ;; *) named=shift_jis ;; esac
    head -c 5000000 "$work/$kind.html" >"$work/first5"
    for layout in $layouts; do
      printf 'callgrind, whole process, first 5 MB of %-10s, %-7s: %s instructions per byte (--encoding %s), %s (auto)\n' \
        "$kind" "$(layout_name "$layout")" "$(instructions_per_byte "$named" "$layout" "$work/first5")" "$named" \
        "$(instructions_per_byte auto "$layout" "$work/first5")"
    done
  done
else
  echo "callgrind: valgrind is not installed, skipped"
fi
