#!/usr/bin/env bash
# Makes docs/dialog.png and docs/question.png anew on a virtual X display:
#   scripts/dialog_shots.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target pelto_dialog_shots
LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/pelto_dialog_shots" docs
echo "docs/dialog.png and docs/question.png written"
