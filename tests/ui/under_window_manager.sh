#!/usr/bin/env bash
# Runs dialog tests on an X server of their own with a window manager, as a
# desktop runs the dialog: Xvfb on a free display, openbox on it, then the
# test program on the xcb platform with the filter given.
#   tests/ui/under_window_manager.sh TEST_PROGRAM GTEST_FILTER
# Exit 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$1
filter=$2
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh test)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/pelto-wm-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A display nobody uses; Xvfb tells its number on the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1 500); do
  [ -s "$work/display" ] && break
  sleep 0.02
done
if [ ! -s "$work/display" ]; then
  echo "skipped: Xvfb did not start"; cat "$work/xvfb.log"
  exit 77
fi
export DISPLAY=:$(head -n1 "$work/display")

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 500); do
  [ -e "$work/wm-ready" ] && break
  sleep 0.02
done
if [ ! -e "$work/wm-ready" ]; then
  echo "skipped: openbox did not start"; cat "$work/openbox.log"
  exit 77
fi

# Under the leak checker, the toolkit's D-Bus library's own buffer is no
# leak of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
QT_QPA_PLATFORM=xcb PELTO_WINDOW_MANAGER=openbox "$program" --gtest_filter="$filter"
