#!/usr/bin/env bash
# Builds Morvane for 64-bit Windows (the windows preset, with MinGW-w64 and a static Qt kit) and
# runs its tests under Wine: the test programs (the console case also under Xvfb),
# morvane-find.exe's output compared byte for byte with the Linux build's on the same files, and
# the imported DLLs. The kit is QT_WINDOWS_PREFIX (an unpacked kit's folder, or its .tar.xz), else
# the one in ../shared/toolchains when there is one; without a kit this says so and succeeds.
#
#     bash scripts/test-windows.sh [LINUX_MORVANE_FIND]   (default: build/ci/cli/morvane-find)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_find=${1:-$root/build/ci/cli/morvane-find}

kit=${QT_WINDOWS_PREFIX:-}
shared_kit=$root/../shared/toolchains/qt6.4.2-mingw-w64-static.tar.xz
if [ -z "$kit" ] && [ -f "$shared_kit" ]; then
    kit=$shared_kit
fi
if [ -z "$kit" ]; then
    echo "Windows build skipped: no Qt kit (set QT_WINDOWS_PREFIX)"
    exit 0
fi
if [ -f "$kit" ]; then
    # An archive is unpacked once under build/, which git ignores.
    unpacked=$root/build/qt-windows-kit
    stamp="$(readlink -f "$kit") $(stat -c %s-%Y "$kit")"
    if [ "$(cat "$unpacked/.from" 2>/dev/null)" != "$stamp" ]; then
        rm -rf "$unpacked" && mkdir -p "$unpacked"
        tar -C "$unpacked" -xJf "$kit"
        echo "$stamp" >"$unpacked/.from"
    fi
    kit=$(dirname "$(find "$unpacked" -maxdepth 4 -path '*/lib/cmake/Qt6' -type d | head -n 1)")
    kit=${kit%/lib/cmake}
fi
export QT_WINDOWS_PREFIX=$(readlink -f "$kit")

source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${WINDOWS_PACKAGES[@]}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# minizip is built from Debian's source package, fetched once into build/.
minizip_source=${MORVANE_MINIZIP_SOURCE:-$(bash "$root/scripts/minizip-source.sh")}

cd "$root"
cmake --preset windows -DMORVANE_MINIZIP_SOURCE="$minizip_source" >/dev/null
cmake --build --preset windows -j"$(nproc)"
build=$root/build/windows

# The programs start on a bare Windows: they import only the system's own DLLs.
for program in "$build/app/Morvane.exe" "$build/cli/morvane-find.exe"; do
    imported=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
    echo "$(basename "$program") imports:" $imported
    if echo "$imported" | grep -viE '^(api-ms-win-[a-z0-9-]+|advapi32|authz|comdlg32|d3d9|d3d11|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32)\.dll$'; then
        echo "$(basename "$program") imports a DLL that Windows does not bring" >&2
        exit 1
    fi
done

export WINEPREFIX=$(mktemp -d /tmp/morvane-wine-XXXXXX)
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# Wine reads the arguments' accents by the locale; its own diagnostics are kept quiet.
export WINEDEBUG=-all LC_ALL=C.UTF-8
"$wine" wineboot -i >/dev/null 2>&1

ctest --preset windows -j"$(nproc)"

# Wine makes a console only in a session started with a display: there the console case runs
# again, under a virtual X server, and must pass rather than skip.
"$(dirname "$wine")/wineserver" -k -w 2>/dev/null || true
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
console_case=WindowsOutput.ConsoleShowsAccentsWhateverItsCodePage
console_run=$(DISPLAY=$display "$wine" "$build/tests/windows/cli_tests.exe" \
    --gtest_filter="$console_case" 2>&1) || true
"$(dirname "$wine")/wineserver" -k -w 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
if ! grep -q "^\[       OK \] $console_case" <<<"$console_run"; then
    echo "$console_run" >&2
    echo "the console case does not pass in a Wine session with a display" >&2
    exit 1
fi
echo "$console_case passed on a console Wine made under Xvfb"

# morvane-find.exe and the Linux build give the same bytes, status and messages.
if [ ! -x "$linux_find" ]; then
    echo "no Linux morvane-find at $linux_find: build the ci preset first" >&2
    exit 1
fi
work=$(mktemp -d)
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
cp data/CIM10.TXT "$work/CIM10.TXT"
# Windows-1252, with accents, an Œ, a euro sign, a control byte and a label without its TAB.
printf 'v2024 \xe9t\xe9\r\nCat Code\tLibell\xe9\r\nC K703\tCirrhose alcoolique\r\nC R600\t\x8cd\xe8me localis\xe9\r\nA ZZQK002\t\xc9chographie \x80 tarif\x01\r\nC E10\tDiab\xe8te \\ sucr\xe9\r\nA SANS TAB\r\n' \
    >"$work/accents.txt"
compare() {
    local name=$1
    shift
    local status_linux=0 status_windows=0
    (cd "$work" && "$linux_find" "$@" >linux.out 2>linux.err) || status_linux=$?
    (cd "$work" && "$wine" "$build/cli/morvane-find.exe" "$@" >windows.out 2>windows.err) ||
        status_windows=$?
    if [ "$status_linux" != "$status_windows" ] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
        ! cmp -s "$work/linux.err" "$work/windows.err"; then
        echo "morvane-find.exe differs from Linux on $name: status $status_windows, not $status_linux" >&2
        diff <(od -c "$work/linux.out") <(od -c "$work/windows.out") >&2 || true
        diff "$work/linux.err" "$work/windows.err" >&2 || true
        exit 1
    fi
}
compare "the sample" cirrhose alcool
compare "the sample's counts" -c cirrhose
compare "a word found nowhere" lithiase
compare "letter case" FOIE
compare "accents in a word" -f accents.txt œdème
compare "accents in capitals" -f accents.txt ÉCHO
compare "escaped bytes" -f accents.txt -- €
compare "a backslash" -f accents.txt 'e \'
compare "a word without a form in the code page" -f accents.txt 'ćirrhose'
compare "a missing file" -f absent.txt cirrhose
compare "no word" -f accents.txt
compare "a bad option" --zzz
compare "version" --version
echo "morvane-find.exe gives the Linux build's bytes on every case"
# The help differs only where it names the places of the reference file.
"$wine" "$build/cli/morvane-find.exe" --help | grep -q "dossier du programme"

# The program's own folder: the file beside morvane-find.exe serves from any current folder.
mkdir "$work/program" "$work/elsewhere"
cp "$build/cli/morvane-find.exe" data/CIM10.TXT "$work/program/"
if [ "$(cd "$work/elsewhere" && "$wine" "$work/program/morvane-find.exe" -c cirrhose)" != \
    "$("$linux_find" -f data/CIM10.TXT -c cirrhose)" ]; then
    echo "morvane-find.exe does not find CIM10.TXT beside itself" >&2
    exit 1
fi
# The window program answers on the command line without opening a window.
"$wine" "$build/app/Morvane.exe" --version | head -n 1
echo "Windows tests passed"
