#!/usr/bin/env bash
# The quality of the text on real pages of today's documentation, measured
# against each page's own structure (bench/html5_quality.py says how), for
# Pelto's classic layout, its default (auto: the HTML5 layout under the HTML5
# doctype), the HTML5 layout on every page, and whichever peers are installed (w3m, lynx, links, elinks,
# html2text, pandoc). The pages come from Debian's documentation packages,
# fetched with apt-get download into a temporary folder (nothing is
# installed): the Rust books and API pages, the Python 3.11 documentation,
# Debian's reference in English and Japanese and the Japanese LibreOffice
# help. A package that cannot be fetched is left out. At the end, how much of
# the marked main part of those pages --content main keeps
# (bench/main_text_docs.py).
#
# Usage: bash bench/html5_quality.sh BUILD_DIR [WORK_DIR]
# (WORK_DIR keeps the pages and outputs; a temporary folder otherwise.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: html5_quality.sh BUILD_DIR [WORK_DIR]}" && pwd)
pelto=$build/pelto
[ -x "$pelto" ] || { echo "no $pelto: build first" >&2; exit 1; }
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)
parallel_jobs=${PELTO_QUALITY_JOBS:-6}

# The pages: each package unpacked once.
mkdir -p "$work/debs" "$work/root"
for package in rust-doc python3.11-doc debian-reference-en debian-reference-ja libreoffice-help-ja; do
  if ! ls "$work/debs/${package}"_*.deb >/dev/null 2>&1; then
    (cd "$work/debs" && apt-get download "$package" >/dev/null 2>&1) || echo "(no $package: its pages are left out)"
  fi
  for deb in "$work/debs/${package}"_*.deb; do
    [ -f "$deb" ] && [ ! -e "$work/root/.$package" ] && dpkg -x "$deb" "$work/root" && touch "$work/root/.$package"
  done
done

# Every n-th page of a set, at most `count`, pages over 3 KB (the rest are
# redirections and stubs), in sorted order so that every run takes the same.
pick()
{
  local count=$1 step=$2
  shift 2
  find "$@" -name '*.html' -size +3k ! -name print.html 2>/dev/null | LC_ALL=C sort |
    awk -v step="$step" 'NR % step == 1 || step == 1' | head -n "$count"
}
share=$work/root/usr/share
rust=$share/doc/rust-doc/html
{
  pick 90 10 "$rust/book" "$rust/reference" "$rust/nomicon" "$rust/rust-by-example" "$rust/rustdoc" "$rust/rustc"
  pick 72 250 "$rust/std" "$rust/core" "$rust/alloc"
  pick 150 3 "$share/doc/python3.11/html"
  pick 40 1 "$share/debian-reference"
  pick 110 20 "$share/libreoffice/help/ja"
} >"$work/pages.txt"
pages=$(wc -l <"$work/pages.txt")
[ "$pages" -gt 0 ] || { echo "no pages could be fetched" >&2; exit 1; }
echo "pages: $(grep -c /rust-doc/ "$work/pages.txt" || true) Rust, $(grep -c /python3.11/ "$work/pages.txt" || true) Python," \
     "$(grep -c /debian-reference/ "$work/pages.txt" || true) Debian reference," \
     "$(grep -c /libreoffice/ "$work/pages.txt" || true) LibreOffice help;" \
     "$(grep -cE '\.ja\.html$|/libreoffice/help/ja/' "$work/pages.txt" || true) of them Japanese"

# Each converter's command for one page ($1) to standard output, UTF-8, as
# wide as it will go, without link lists.
convert()
{
  local name=$1 page=$2
  case $name in
  classic) "$pelto" --layout classic --output-encoding utf-8 --line-ends lf - <"$page" ;;
  auto) "$pelto" --output-encoding utf-8 --line-ends lf - <"$page" ;;
  html5) "$pelto" --layout html5 --output-encoding utf-8 --line-ends lf - <"$page" ;;
  w3m) w3m -dump -cols 1000 -O UTF-8 -T text/html "$page" ;;
  lynx) lynx -dump -nolist -width=1000 -display_charset=utf-8 -assume_charset=utf-8 "$page" ;;
  links) links -dump -width 512 -codepage utf-8 "$page" ;;
  elinks) elinks -dump -dump-width 512 -dump-charset utf-8 -no-references -no-numbering "$page" ;;
  html2text) html2text -utf8 -width 1000 "$page" ;;
  pandoc) pandoc -f html -t plain --wrap=none "$page" ;;
  esac
}
# One page ($3, number $2) through converter $1 into its output file.
convert_one()
{
  timeout 60 bash -c 'convert "$0" "$1"' "$1" "$3" >"$OUT/$1/$2.txt" 2>/dev/null || true
}
export -f convert convert_one
export pelto

names=(classic auto html5)
for peer in w3m lynx links elinks html2text pandoc; do
  if command -v "$peer" >/dev/null; then
    names+=("$peer")
  else
    echo "($peer is not installed: left out)"
  fi
done
for name in "${names[@]}"; do
  mkdir -p "$work/out/$name"
  awk -v name="$name" '{ print name; print NR - 1; print }' "$work/pages.txt" |
    OUT=$work/out xargs -d '\n' -n 3 -P "$parallel_jobs" bash -c 'convert_one "$@"' _
done

python3 "$here/html5_quality.py" "$work/pages.txt" "$work/out" "${names[@]}"

# The main text alone on the pages that mark their main part.
python3 "$here/main_text_docs.py" "$pelto" "$work/pages.txt"
