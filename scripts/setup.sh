#!/usr/bin/env bash
# Installs the Debian packages of the layers named, when any is missing:
#   scripts/setup.sh [run] [test] [package]     (no layer: run)
#   scripts/setup.sh --list LAYER...            prints their packages, one a line
# run:     the build tools and the libraries the programs need (and the
#          dialog's Japanese font), enough to build and start Pelto;
# test:    run's packages and the test tools;
# package: run's packages and what makes and checks the Debian package.
# As root it runs apt-get, as another user through sudo where sudo is
# installed; otherwise it prints the line to run.
set -euo pipefail

run=(cmake ninja-build g++ pkg-config qt6-base-dev libicu-dev zlib1g-dev libbrotli-dev libisal-dev libc-bin fonts-ipafont-gothic)
test=(libgtest-dev locales clang-14 libclang-rt-14-dev xvfb xauth
      qt6-translations-l10n qt6-wayland man-db desktop-file-utils appstream parallel
      slurm-wlm munge openssh-server openssh-client iproute2 openbox xdotool wget python3 isal)
package=(dpkg-dev file lintian)

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
[ $# -gt 0 ] || set -- run

packages=("${run[@]}")
for layer in "$@"; do
  case $layer in
    run) ;;
    test) packages+=("${test[@]}") ;;
    package) packages+=("${package[@]}") ;;
    *) echo "setup.sh: unknown layer '$layer' (run, test or package)" >&2; exit 2 ;;
  esac
done

if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" &&
     [[ " ${missing[*]} " != *" $p "* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
as_root=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
if [ "$(id -u)" -eq 0 ] || [ ${#as_root[@]} -gt 0 ]; then
  echo "Installing${as_root:+ (through sudo)}: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Other installs may hold the package lock for a while; wait for it.
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
  "${as_root[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
