#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package build/package/morvane_VERSION_amd64.deb
# (install it with: sudo apt-get install ./build/package/morvane_VERSION_amd64.deb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${BUILD_PACKAGES[@]}" dpkg-dev
cd "$root"
cmake --workflow --preset package >/dev/null
ls "$root"/build/package/morvane_*_amd64.deb
