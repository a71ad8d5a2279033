#!/usr/bin/env bash
# How much each layer of scripts/setup.sh installs on a fresh system: the
# new packages, the download and the disk space that apt-get reports for it
# (nothing is installed). ROOT is a clean Debian root, for instance one that
# debootstrap made, with its package lists updated.
# Usage: bench/layer_sizes.sh ROOT
set -euo pipefail
root=$1
here=$(dirname "$0")/..
printf '%-14s %9s %12s %12s\n' layers packages download "on disk"
for layers in run test package "test package"; do
  # shellcheck disable=SC2086 # the layers are words of their own
  mapfile -t packages < <(bash "$here/scripts/setup.sh" --list $layers)
  report=$(LC_ALL=C chroot "$root" apt-get install --assume-no --no-install-recommends "${packages[@]}" 2>&1 || true)
  count=$(sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2/p' <<<"$report")
  download=$(sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' <<<"$report")
  disk=$(sed -n 's/^After this operation, \([^ ]* [kMG]*B\) of additional.*/\1/p' <<<"$report")
  [ -n "$count" ] || { echo "$layers: apt-get said:"; echo "$report"; exit 1; }
  printf '%-14s %9s %12s %12s\n' "$layers" "$count" "$download" "$disk"
done
