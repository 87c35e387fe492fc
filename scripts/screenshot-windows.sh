#!/usr/bin/env bash
# Opens the Windows build's Morvane.exe under Wine and a virtual X server on the bundled sample
# (or on the CIM10.TXT of the folder MORVANE_SCREENSHOT_FOLDER), types a search and saves what the
# window shows to docs/screenshot-windows.png, as scripts/screenshot.sh does for the Linux build.
# Needs build/windows (scripts/test-windows.sh), Wine, Xvfb and ImageMagick's import; the keys go
# through the X test extension.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${MORVANE_EXE:-$root/build/windows/app/Morvane.exe}
query=${1:-cirrhose alcool}
output=$root/docs/screenshot-windows.png
[ -f "$program" ] || { echo "no $program: run scripts/test-windows.sh first" >&2; exit 1; }

bash "$root/scripts/install-packages.sh" wine64 xvfb x11-utils imagemagick libxtst6 libx11-6
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

source "$root/scripts/virtual-display.sh"
start_virtual_display 1024x768
export DISPLAY=$display WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEPREFIX=$(mktemp -d /tmp/morvane-wine-XXXXXX)
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true
    rm -rf "$WINEPREFIX"' EXIT
# The Wine session starts with the display, so that its windows reach the X server.
"$wine" wineboot -i >/dev/null 2>&1
# Without a window manager Wine then draws the frame itself: the title bar and its icon.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1

# The program reads CIM10.TXT from its current folder.
folder=${MORVANE_SCREENSHOT_FOLDER:-$root/data}
(cd "$folder" && exec "$wine" "$program") >/dev/null 2>&1 &
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Morvane' && break
    sleep 0.2
done
sleep 1

# The window sits in the middle of the screen (its 676 x 407 client area centred on 1024 x
# 768): a click in its query box gives it the keys, and the pointer then rests on the version
# line, away from the lists' rows.
python3 "$root/scripts/type-search.py" "$query" $((512 - 338 + 200)) $((384 - 203 + 214)) \
    $((512 - 338 + 300)) $((384 - 203 + 18))
sleep 3
mkdir -p "$root/docs"
import -window Morvane "$output"
echo "saved $output"
