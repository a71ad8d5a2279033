#!/usr/bin/env bash
# Installs what is missing and builds Pelto. On a desktop (DISPLAY or
# WAYLAND_DISPLAY set) it then opens the dialog; elsewhere it converts the
# example page in the console form and shows the Shift_JIS result as UTF-8.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
bash scripts/build.sh build -DPELTO_TESTS=OFF -DPELTO_BENCH=OFF
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== opening the dialog: drop HTML files on it (examples/sample.html for one)"
  exec build/pelto
fi
mkdir -p out
rm -f out/sample.txt
build/pelto --console --output-dir out examples/sample.html
echo "== out/sample.txt (Shift_JIS shown as UTF-8):"
iconv -f CP932 -t UTF-8 out/sample.txt
