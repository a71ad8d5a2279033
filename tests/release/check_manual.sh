#!/usr/bin/env bash
# Checks the manual page: man(1) formats it without a warning, and every
# option that `pelto --help` lists has an entry of its own in the OPTIONS
# section. Usage: check_manual.sh PELTO PAGE
set -euo pipefail
pelto=$1
page=$2

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: formatting warnings:"
  echo "$warnings"
  exit 1
fi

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
