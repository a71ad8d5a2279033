#!/usr/bin/env bash
# Installs what is missing, builds Pelto and converts the example page,
# showing the Shift_JIS result on a UTF-8 terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DPELTO_TESTS=OFF -DPELTO_BENCH=OFF
echo "== examples/sample.html converted (Shift_JIS shown as UTF-8):"
build/pelto - < examples/sample.html | iconv -f CP932 -t UTF-8
