#!/usr/bin/env bash
# Renders data/icons/pelto.svg into the PNGs of the hicolor sizes beside it
# (data/icons/pelto-N.png). Run after changing the SVG and commit the PNGs;
# the build uses them as they are. Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
dir="$(dirname "$0")/../data/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "$dir/pelto-$size.png" "$dir/pelto.svg"
done
