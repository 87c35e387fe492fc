#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR under /usr and checks the tree as a packager would:
# exactly the expected files with their modes, the desktop entry and metainfo validated, the
# icons at their sizes, the manual pages found by man and rendered without a warning, and the
# installed programs answering --help, --version and a search.
#
#   bash tests/install/check-installed-tree.sh BUILD_FOLDER VERSION
set -uo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    [ -n "${2-}" ] && printf '%s\n' "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

if ! said=$(DESTDIR=$destdir cmake --install "$build" --prefix /usr 2>&1); then
    echo "$said"
    fail "cmake --install"
    exit 1
fi
usr=$destdir/usr

# The files, and nothing else: the sample must never land where a search would find it.
listed=$(cd "$destdir" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
expected=$(LC_ALL=C sort "$here/installed-files.txt")
[ "$listed" = "$expected" ] || fail "installed files" "$(diff <(echo "$expected") <(echo "$listed"))"
for file in $expected; do
    case $file in
    usr/bin/*) mode=755 ;;
    *) mode=644 ;;
    esac
    [ -e "$destdir/$file" ] && [ "$(stat -c %a "$destdir/$file")" = $mode ] ||
        fail "mode of $file is not $mode"
done

said=$(desktop-file-validate "$usr/share/applications/fr.morvane.Morvane.desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$said" ] || fail "desktop-file-validate" "$said"
# AppStream 1.0 warns that there is no homepage; Morvane has none to name.
said=$(appstreamcli validate-tree --no-net "$destdir/usr" 2>&1)
status=$?
problems=$(grep -E '^[[:space:]]*[EW]: ' <<<"$said" | grep -v 'url-homepage-missing')
[ $status -eq 0 ] && [ -z "$problems" ] || fail "appstreamcli validate-tree" "$said"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/fr.morvane.Morvane.png
    dimensions=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null |
        awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
    [ "$dimensions" = "${size}x${size}" ] || fail "$png is $dimensions"
done
# The scalable icon is an image the desktop's own renderer draws.
rsvg-convert -w 256 -h 256 "$usr/share/icons/hicolor/scalable/apps/fr.morvane.Morvane.svg" \
    -o "$destdir/svg.png" || fail "rsvg-convert could not draw the scalable icon"

# Manual pages: found by name in both languages' lookups, rendered without a warning. The
# French locale is built here, so that man really looks up pages as a French desktop does.
locales=$destdir/locales
mkdir -p "$locales"
localedef -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8" 2>/dev/null || fail "localedef fr_FR.UTF-8"
for page in morvane morvane-find; do
    for lang in C fr_FR.UTF-8; do
        found=$(LOCPATH=$locales LANG=$lang LC_ALL= MANPATH=$usr/share/man man -w "$page" 2>&1)
        [ "$found" = "$usr/share/man/man1/$page.1.gz" ] || fail "man -w $page with LANG=$lang" "$found"
    done
    said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ $? -eq 0 ] && [ -z "$said" ] || fail "man --warnings -l $page" "$said"
done

bash "$root/packaging/tests/completion-test.sh" "$usr/share/bash-completion/completions/morvane-find" >/dev/null ||
    fail "bash completion of the installed morvane-find"

# The installed programs, with no display.
for program in morvane morvane-find; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --version 2>&1)
    [ $? -eq 0 ] && [ "$(head -n1 <<<"$out")" = "$program $version" ] || fail "$program --version" "$out"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --help 2>&1)
    [ $? -eq 0 ] && [[ $out == "Utilisation : $program "* ]] || fail "$program --help" "$out"
done
home=$destdir/home
mkdir -p "$home/.local/share/morvane"
cp "$usr/share/doc/morvane/examples/CIM10.TXT" "$home/.local/share/morvane/"
out=$(cd "$home" && env -u XDG_DATA_HOME HOME="$home" XDG_DATA_DIRS="$usr/share" \
    "$usr/bin/morvane-find" -c cirrhose 2>&1)
[ $? -eq 0 ] && [[ $out == "CIM: "[1-9]*" trouvés"* ]] || fail "morvane-find from the user's data folder" "$out"
out=$(cd "$destdir" && env -u XDG_DATA_HOME HOME="$destdir/nobody" XDG_DATA_DIRS="$usr/share" \
    "$usr/bin/morvane-find" cirrhose 2>&1)
[ $? -eq 2 ] && [ "$out" = "morvane-find: Fichier référence introuvable." ] ||
    fail "the installed sample is not a reference file" "$out"

[ $failures -eq 0 ] && echo "installed tree: all checks passed"
exit $((failures > 0))
