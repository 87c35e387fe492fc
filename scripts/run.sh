#!/usr/bin/env bash
# Installs what is missing, builds Morvane and opens its window on the bundled sample file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${BUILD_PACKAGES[@]}"

cd "$root"
cmake --preset app >/dev/null
cmake --build --preset app --target Morvane -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session (or under xvfb-run)." >&2
    exit 1
fi
# The program reads CIM10.TXT from its current directory.
cd "$root/data"
exec "$root/build/app/app/morvane"
