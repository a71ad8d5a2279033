#!/usr/bin/env bash
# Checks the manual page: man(1) formats it without a warning, nothing
# stands between its header and NAME, no line of it at 80 or 120 columns
# ends in a hyphen that the page does not write (one that breaks a word, or
# stands after a quote or a bracket), and every option that `pelto --help`
# lists has an entry of its own in the OPTIONS section. Usage: check_manual.sh PELTO PAGE
set -euo pipefail
pelto=$1
page=$2

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: formatting warnings:"
  echo "$warnings"
  exit 1
fi

# The formatted page opens with its header line, then blank lines, then
# NAME; a text line above the first .SH would show up in between.
stray=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null |
        awk 'NR > 1 && /^NAME$/ { exit } NR > 1 && /[^[:space:]]/ { print NR ": " $0 }')
if [ -n "$stray" ]; then
  echo "$page: text between the header and NAME:"
  echo "$stray"
  exit 1
fi
if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -qx NAME; then
  echo "$page: no NAME section"
  exit 1
fi

# A line may end in a hyphen only where the page writes a word, a hyphen and
# a word ("built-in", "--line-ends"): the word before the hyphen and the one
# on the next line, joined by it, must stand in the page's text (roff's
# escapes of hyphens undone, those of fonts, spacing and hyphenation
# dropped). The formatter's own hyphen is U+2010.
source=$(sed -e 's/\\-/-/g' -e 's/\\(hy/-/g' -e 's/\\f\[[^]]*\]//g' -e 's/\\f[BIRP]//g' \
             -e 's/\\[%&|]//g' "$page")
breaks=0
for width in 80 120; do
  while IFS=$'\t' read -r number before after; do
    if [ -z "$before" ] || [ -z "$after" ] || ! grep -qF -- "$before-$after" <<<"$source"; then
      echo "$page: at $width columns, line $number ends in a hyphen the page does not write:"
      LC_ALL=C.UTF-8 MANWIDTH=$width man -l "$page" 2>/dev/null | sed -n "${number}p;$((number + 1))p"
      breaks=1
    fi
  done < <(LC_ALL=C.UTF-8 MANWIDTH=$width man -l "$page" 2>/dev/null |
           LC_ALL=C.UTF-8 awk -v OFS='\t' '
             # The word characters before the last hyphen of a line, and
             # those at the start of the next line.
             held { match($0, /^[ ]*[[:alnum:]_]*/); word = substr($0, RSTART, RLENGTH); sub(/^ */, "", word)
                    print held, before, word; held = 0 }
             # A hyphen that is a word of its own (the argument "-") is
             # always the page'"'"'s.
             /(^|[ ])-$/ { next }
             /(-|\xe2\x80\x90)$/ { line = $0; sub(/(-|\xe2\x80\x90)$/, "", line)
                    match(line, /[[:alnum:]_]*$/); before = substr(line, RSTART, RLENGTH); held = NR }')
done
[ $breaks -eq 0 ] || exit 1

# The tags of the OPTIONS section's entries (the line after each .TP), with
# the roff escapes of hyphens undone.
tags=$(awk '/^\.SH/ { inside = ($0 ~ /^\.SH OPTIONS/) } inside && tag { print; tag = 0 } inside && /^\.TP/ { tag = 1 }' "$page" |
       sed 's/\\-/-/g')
options=$("$pelto" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
if [ -z "$options" ]; then
  echo "$pelto --help lists no options"
  exit 1
fi
status=0
for option in $options; do
  if ! grep -qE -- "(^|[ \"])$option([ \"=|]|\$)" <<<"$tags"; then
    echo "$page: no entry for $option in OPTIONS"
    status=1
  fi
done
exit $status
