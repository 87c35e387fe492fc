#!/usr/bin/env bash
# Saves the fiche's box of some codes to docs/screenshot-fiche-NAME.png, each NAME=QUERY given:
# opens the window under a virtual X server on the CIM10.TXT of the folder
# MORVANE_SCREENSHOT_FOLDER (one that morvane-import wrote, with its CIM10.db beside it), types
# the query, clicks the first entry of the acts' list when the query is an act's code, else of
# the diagnoses', and saves the box that opens. Needs Xvfb, x11-utils' xwininfo and
# ImageMagick's import; the keys and clicks go through the X test extension (libXtst).
#
#     MORVANE_SCREENSHOT_FOLDER=FOLDER bash scripts/screenshot-fiche.sh acte=HLQM001 diagnostic=A41.8
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -m "${MORVANE_BUILD_DIR:-$root/build/app}")
folder=${MORVANE_SCREENSHOT_FOLDER:-}
if [ -z "$folder" ] || [ $# -eq 0 ]; then
    echo "usage: MORVANE_SCREENSHOT_FOLDER=FOLDER bash scripts/screenshot-fiche.sh NAME=QUERY..." >&2
    exit 2
fi
[ -f "$folder/CIM10.db" ] || echo "no CIM10.db in $folder: the box will show the label alone" >&2

bash "$root/scripts/install-packages.sh" xvfb x11-utils imagemagick libxtst6 libx11-6
if [ -z "${MORVANE_BUILD_DIR:-}" ]; then
    source "$root/scripts/packages.sh"
    bash "$root/scripts/install-packages.sh" "${BUILD_PACKAGES[@]}"
    (cd "$root" && cmake --preset app >/dev/null && cmake --build --preset app --target Morvane -j"$(nproc)")
fi

source "$root/scripts/virtual-display.sh"
start_virtual_display 1024x768
program=
trap 'kill $program "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display

# Without a window manager the 676 x 407 window sits in the middle of the 1024 x 768 screen.
left=$((512 - 338))
top=$((384 - 203))
mkdir -p "$root/docs"
for shot in "$@"; do
    name=${shot%%=*}
    query=${shot#*=}
    # The lists' first rows lie under their headers: the diagnoses' at y 56, the acts' at 224.
    row_y=86
    if [[ $query =~ ^[A-Za-z]{4}[0-9]{3} ]]; then
        row_y=254
    fi
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "$build/app/morvane") &
    program=$!
    sleep 1.5
    python3 "$root/scripts/type-search.py" "$query" $((left + 512)) $((top + 10))
    sleep 2
    python3 "$root/scripts/click-at.py" $((left + 200)) $((top + row_y))
    sleep 1.5
    # The box is the program's other window of that title on screen.
    box=
    for id in $(xwininfo -root -tree | awk '/"Morvane"/ && $0 !~ / 676x407\+/ { print $1 }'); do
        if xwininfo -id "$id" | grep -q IsViewable; then
            box=$id
            break
        fi
    done
    if [ -z "$box" ]; then
        echo "no box opened for $query" >&2
        exit 1
    fi
    output=$root/docs/screenshot-fiche-$name.png
    import -window "$box" "$output"
    echo "saved $output"
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=
done
