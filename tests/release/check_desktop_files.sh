#!/usr/bin/env bash
# Validates the desktop entry (desktop-file-validate) and the AppStream data
# (appstreamcli validate, without the network). A validator that is not
# installed is reported and its check skipped (exit status 77 when both are).
# Usage: check_desktop_files.sh DESKTOP METAINFO
set -uo pipefail
desktop=$1
metainfo=$2
status=0
ran=0
if command -v desktop-file-validate >/dev/null; then
  ran=1
  output=$(desktop-file-validate "$desktop" 2>&1) || status=1
  # It reports problems on standard output even when it succeeds.
  [ -z "$output" ] || { echo "$output"; status=1; }
else
  echo "desktop-file-validate is not installed (Debian desktop-file-utils): $desktop not checked"
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null 2>&1 ||
    { appstreamcli validate --no-net --pedantic "$metainfo"; status=1; }
else
  echo "appstreamcli is not installed (Debian appstream): $metainfo not checked"
fi
[ $ran -eq 1 ] || exit 77
exit $status
