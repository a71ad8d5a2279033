#!/usr/bin/env bash
# Writes the package's changelog in Debian's format from CHANGELOG.md:
# each "## VERSION (YYYY-MM-DD)" heading becomes an entry of PACKAGE, each
# "- " item a "  * " item, an item's indented lines its continuation, and
# the entry ends with MAINTAINER and the release date (midnight UTC).
# Whatever stands before the first heading is the file's own introduction
# and is left out.
# Usage: make_changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUTPUT
set -euo pipefail
source=$1
package=$2
maintainer=$3
exec > "$4"

entries=0
open=0
close_entry() {
  if [ $open -eq 1 ]; then
    printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$date")"
    open=0
  fi
}
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ ^##\ ([0-9][0-9A-Za-z.+~-]*)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
    close_entry
    [ $entries -eq 0 ] || echo
    printf '%s (%s) unstable; urgency=medium\n\n' "$package" "${BASH_REMATCH[1]}"
    date=${BASH_REMATCH[2]}
    entries=$((entries + 1))
    open=1
  elif [ $open -eq 0 ] || [ -z "$line" ]; then
    continue
  elif [[ $line == "- "* ]]; then
    printf '  * %s\n' "${line#- }"
  elif [[ $line == "  "* ]]; then
    printf '    %s\n' "${line#  }"
  else
    echo "$source: not an item, its continuation or a release heading: $line" >&2
    exit 1
  fi
done < "$source"
close_entry
if [ $entries -eq 0 ]; then
  echo "$source: no release heading (## VERSION (YYYY-MM-DD))" >&2
  exit 1
fi
