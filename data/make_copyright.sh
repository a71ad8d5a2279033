#!/usr/bin/env bash
# Writes the package's copyright file in Debian's machine-readable format
# from the LICENSE file: its copyright line gives the holders, the text
# after it the licence, each line indented by one blank and each empty line
# as " .". The licence is the one SPDX calls MIT; Debian's format calls it
# Expat.
# Usage: make_copyright.sh LICENSE NAME CONTACT OUTPUT
set -euo pipefail
license=$1
name=$2
contact=$3
exec > "$4"

holders=$(sed -n 's/^Copyright (c) //p' "$license")
if [ -z "$holders" ]; then
  echo "$license: no 'Copyright (c) ...' line" >&2
  exit 1
fi
cat <<END
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $name
Upstream-Contact: $contact

Files: *
Copyright: $holders
License: Expat

License: Expat
END
# The text after the copyright line, without the blank lines around it.
sed '1,/^Copyright (c) /d' "$license" | sed '/./,$!d' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' |
  sed -e 's/^$/./' -e 's/^/ /'
