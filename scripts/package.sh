#!/usr/bin/env bash
# Installs what is missing for making the Debian package, builds the
# programs (Release, with Debian's hardening flags) in build-package from
# nothing, makes the package there and prints its path, alone on standard
# output; the rest goes to standard error.
# Usage: scripts/package.sh    then: sudo apt install "$(bash scripts/package.sh)"
set -euo pipefail
cd "$(dirname "$0")/.."
{
  bash scripts/setup.sh package
  rm -rf build-package
  bash scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DPELTO_TESTS=OFF -DPELTO_BENCH=OFF
  (cd build-package && cpack -G DEB)
} >&2
debs=(build-package/pelto_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: cpack made no single package in build-package" >&2
  exit 1
fi
echo "$PWD/${debs[0]}"
