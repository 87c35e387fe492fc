#!/usr/bin/env bash
# Opens the window under a virtual X server on the bundled sample (or on the CIM10.TXT of the
# folder MORVANE_SCREENSHOT_FOLDER, such as one that morvane-import wrote), types a search, and
# saves what the window shows to docs/screenshot.png. Needs Xvfb and ImageMagick's import; the keys
# are typed through the X test extension (libXtst), which Xvfb always offers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVANE_BUILD_DIR:-$root/build/app}
query=${1:-cirrhose alcool}
output=$root/docs/screenshot.png

bash "$root/scripts/install-packages.sh" xvfb imagemagick libxtst6 libx11-6

if [ -z "${MORVANE_BUILD_DIR:-}" ]; then
    source "$root/scripts/packages.sh"
    bash "$root/scripts/install-packages.sh" "${BUILD_PACKAGES[@]}"
    (cd "$root" && cmake --preset app >/dev/null && cmake --build --preset app --target Morvane -j"$(nproc)")
fi

source "$root/scripts/virtual-display.sh"
start_virtual_display 1024x768
trap 'kill "$program" "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display

# The program reads CIM10.TXT from its current directory.
folder=${MORVANE_SCREENSHOT_FOLDER:-$root/data}
(cd "$folder" && QT_QPA_PLATFORM=xcb exec "$build/app/morvane") &
program=$!
sleep 1.5

# Rest the pointer on the window, away from the lists, so that no row is under it.
python3 "$root/scripts/type-search.py" "$query" 512 190
sleep 2
mkdir -p "$root/docs"
import -window Morvane "$output"
echo "saved $output"
