#!/usr/bin/env bash
# Installs the Debian packages that building and testing Pelto need, when any
# is missing. As root it runs apt-get; otherwise it prints the line to run.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev qt6-base-dev libicu-dev
          clang-14 libclang-rt-14-dev fonts-ipafont-gothic xvfb xauth libc-bin locales
          qt6-translations-l10n qt6-wayland
          dpkg-dev file man-db desktop-file-utils appstream parallel
          slurm-wlm munge openssh-server openssh-client iproute2)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
