#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR under /usr and checks the tree as a packager would:
# exactly the expected files with their modes, the desktop entry and metainfo validated, the
# icons at their sizes, the manual pages found by man and rendered without a warning, and the
# installed programs answering --help, --version, a search and an import.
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
for page in morvane morvane-find morvane-import; do
    for lang in C fr_FR.UTF-8; do
        found=$(LOCPATH=$locales LANG=$lang LC_ALL= MANPATH=$usr/share/man man -w "$page" 2>&1)
        [ "$found" = "$usr/share/man/man1/$page.1.gz" ] || fail "man -w $page with LANG=$lang" "$found"
    done
    said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ $? -eq 0 ] && [ -z "$said" ] || fail "man --warnings -l $page" "$said"
done

bash "$root/packaging/tests/completion-test.sh" "$usr/share/bash-completion/completions" >/dev/null ||
    fail "bash completions of the installed morvane-find and morvane-import"

# The installed programs, with no display.
for program in morvane morvane-find morvane-import; do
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

# An import in a folder of its own, from a tiny release file as ATIH writes it (Windows-1252,
# CR LF) with one deleted code; then the installed morvane-find finds its codes there.
work=$destdir/import
mkdir -p "$work"
{
    printf 'A00   |3|OOO|0|CHOLERA|Chol\xe9ra\r\n'
    printf 'A000  |0|OOO|0|CHOLERA A VIBRIO CHOLERAE 01|Chol\xe9ra \xe0 Vibrio cholerae 01\r\n'
    printf 'A90   |3|OOO|0|DENGUE|*** SU17 *** Dengue [dengue classique]\r\n'
    printf 'K703  |0|OOO|0|CIRRHOSE ALCOOLIQUE DU FOIE|Cirrhose alcoolique du foie\r\n'
} >"$work/LIBCIM10MULTI.TXT"
out=$(cd "$work" && "$usr/bin/morvane-import" -t "v test" LIBCIM10MULTI.TXT 2>&1)
[ $? -eq 0 ] && [ "$out" = "morvane-import: CIM10.TXT écrit : 3 diagnostics ; laissés de côté : 1 code supprimé, 0 code en double ; 0 caractère remplacé par « ? ».
morvane-import: LIBCIM10MULTI.TXT : aucun code du chapitre XX (V01-Y98, causes externes de morbidité) ; s'il en faut, donnez aussi le fichier de ce chapitre (LIBCIM10MULTI_ch20.TXT)
morvane-import: CIM10.db écrit : la fiche de chaque code, sans les notes de la classification (donnez aussi la CIM-10 FR en ClaML pour les avoir)" ] ||
    fail "morvane-import of a release file" "$out"
expected_bytes=$(printf 'v test\r\nCat Code\tLibell\xe9\r\n3 A00\tChol\xe9ra\r\n0 A000\tChol\xe9ra \xe0 Vibrio cholerae 01\r\n0 K703\tCirrhose alcoolique du foie\r\n' | od -An -c)
[ "$(od -An -c "$work/CIM10.TXT" 2>&1)" = "$expected_bytes" ] ||
    fail "the bytes of the imported CIM10.TXT" "$(od -c "$work/CIM10.TXT" 2>&1)"
listed=$(cd "$work" && ls -A)
[ "$listed" = "$(printf 'CIM10.TXT\nCIM10.db\nLIBCIM10MULTI.TXT')" ] || fail "files left by morvane-import" "$listed"
# The installed morvane-find reads the store beside the file.
out=$(cd "$work" && "$usr/bin/morvane-find" -f CIM10.TXT --fiche K70.3 2>&1)
[ $? -eq 0 ] && [ "$out" = "$(printf 'code\tK70.3\tCirrhose alcoolique du foie\ntype MCO/HAD\tK70.3\tType 0 : pas de restriction\nprofil SMR\tK70.3\tOOO : MMP oui, AE oui, DAS oui\ntype PSY\tK70.3\t0 : pas de restriction')" ] ||
    fail "morvane-find --fiche on the imported file" "$out"
out=$(cd "$work" && env -u XDG_DATA_HOME HOME="$destdir/nobody" XDG_DATA_DIRS="$destdir/nowhere" \
    "$usr/bin/morvane-find" choléra 2>&1)
[ $? -eq 0 ] && [ "$out" = "$(printf 'CIM\t3\tA00\tCholéra\nCIM\t0\tA000\tCholéra à Vibrio cholerae 01')" ] ||
    fail "morvane-find in the imported file" "$out"

[ $failures -eq 0 ] && echo "installed tree: all checks passed"
exit $((failures > 0))
