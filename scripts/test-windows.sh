#!/usr/bin/env bash
# Builds Morvane for 64-bit Windows (the windows preset, with MinGW-w64 and a static Qt kit) and
# its MSI, build/windows/morvane-VERSION-x64.msi (scripts/build-msi.sh), and runs their tests
# under Wine: the test programs (the console case also under Xvfb), morvane-find.exe's output
# and morvane-import.exe's files (the reference file and the fiche's store) and messages
# compared byte for byte with the Linux build's on the same files, morvane-find.exe --fiche on
# the store either side made, the imported DLLs, and the MSI installed, upgraded and removed in
# a fresh prefix (scripts/test-msi.sh). The kit is QT_WINDOWS_PREFIX
# (an unpacked kit's folder, or its .tar.xz), else the one in ../shared/toolchains when there is
# one; without a kit this says so and succeeds.
#
#     bash scripts/test-windows.sh [LINUX_MORVANE_FIND [LINUX_MORVANE_IMPORT]]
#     (defaults: build/ci/cli/morvane-find and build/ci/import/morvane-import)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_find=$(readlink -m "${1:-$root/build/ci/cli/morvane-find}")
linux_import=$(readlink -m "${2:-$root/build/ci/import/morvane-import}")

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

# minizip, expat and SQLite are built from Debian's source packages, fetched once into build/
# (or from unpacked ones given in MORVANE_MINIZIP_SOURCE, MORVANE_EXPAT_SOURCE and
# MORVANE_SQLITE_SOURCE).
fetch=$root/scripts/debian-source.sh
minizip_source=${MORVANE_MINIZIP_SOURCE:-$(bash "$fetch" minizip libminizip-dev)}
expat_source=${MORVANE_EXPAT_SOURCE:-$(bash "$fetch" expat libexpat1-dev)/expat}
sqlite_source=${MORVANE_SQLITE_SOURCE:-$(bash "$fetch" sqlite3 libsqlite3-dev)}

cd "$root"
cmake --preset windows -DMORVANE_MINIZIP_SOURCE="$minizip_source" \
    -DMORVANE_EXPAT_SOURCE="$expat_source" -DMORVANE_SQLITE_SOURCE="$sqlite_source" >/dev/null
cmake --build --preset windows -j"$(nproc)"
build=$root/build/windows
bash "$root/scripts/build-msi.sh" "$build"

# The programs start on a bare Windows: they import only the system's own DLLs. So does the
# test program that links SQLite alone.
for program in "$build/app/Morvane.exe" "$build/cli/morvane-find.exe" \
    "$build/import/morvane-import.exe" "$build/tests/windows/sqlite_tests.exe"; do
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
source "$root/scripts/virtual-display.sh"
start_virtual_display 800x600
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
compare "colour" --color=always -f accents.txt -- €
compare "colour, accents folded" --color=always -a -f accents.txt e
echo "morvane-find.exe gives the Linux build's bytes on every case"
# Without its colour sequences, --color=always on the sample gives the plain output.
(cd "$work" && "$wine" "$build/cli/morvane-find.exe" --color=always e) >"$work/coloured.out"
(cd "$work" && "$wine" "$build/cli/morvane-find.exe" e) >"$work/plain.out"
if ! grep -q $'\x1b' "$work/coloured.out" ||
    ! cmp -s <(sed 's/\x1b\[[0-9;]*m\x1b\[K//g' "$work/coloured.out") "$work/plain.out"; then
    echo "morvane-find.exe --color=always, stripped, is not the plain output" >&2
    exit 1
fi
# The help differs only where it names the places of the reference file, wherever its lines
# end.
"$wine" "$build/cli/morvane-find.exe" --help | tr '\n' ' ' | grep -q "dossier du programme"

# The program's own folder: the file beside morvane-find.exe serves from any current folder.
mkdir "$work/program" "$work/elsewhere"
cp "$build/cli/morvane-find.exe" data/CIM10.TXT "$work/program/"
if [ "$(cd "$work/elsewhere" && "$wine" "$work/program/morvane-find.exe" -c cirrhose)" != \
    "$("$linux_find" -f data/CIM10.TXT -c cirrhose)" ]; then
    echo "morvane-find.exe does not find CIM10.TXT beside itself" >&2
    exit 1
fi
# morvane-import.exe and the Linux build write the same file and say the same, on a release
# file and a workbook made here: the file they write, their status and messages, and what is
# left in the folder are compared, each run starting from the same copy of the fixtures.
if [ ! -x "$linux_import" ]; then
    echo "no Linux morvane-import at $linux_import: build the ci preset first" >&2
    exit 1
fi
fixtures=$work/import-fixtures
mkdir -p "$fixtures/Données été"
# Windows-1252, CR LF: a parent of type 3, which stays, a deleted code, which goes, an Œ, and
# every other type MCO/HAD.
{
    printf 'A00   |3|OOO|0|CHOLERA|Chol\xe9ra\r\n'
    printf 'A000  |0|OOO|0|CHOLERA A VIBRIO|Chol\xe9ra \xe0 Vibrio cholerae 01\r\n'
    printf 'A289  |1|NNO|1|ANTHROPOZOONOSE|Anthropozoonose bact\xe9rienne, sans pr\xe9cision\r\n'
    printf 'A90   |3|OOO|0|DENGUE|*** SU17 *** Dengue [dengue classique]\r\n'
    printf 'R600  |0|OOO|0|OEDEME LOCALISE|\x8cd\xe8me localis\xe9  \r\n'
    printf 'V010  |2|NNN|0|PIETON|Pi\xe9ton bless\xe9 dans une collision avec un cycle\r\n'
    printf 'Z000  |4|NNO|0|EX. MED. GAL.|Examen m\xe9dical g\xe9n\xe9ral\r\n'
} >"$fixtures/LIBCIM10MULTI.TXT"
# The kit's two halves of the same codes: chapter XX alone, and every other chapter.
grep -a '^V' "$fixtures/LIBCIM10MULTI.TXT" >"$fixtures/LIBCIM10MULTI_ch20.TXT"
grep -a -v '^V' "$fixtures/LIBCIM10MULTI.TXT" >"$fixtures/LIBCIM10MULTI_saufch20.TXT"
# UTF-8 whose first accent comes after 64 KiB of plain ASCII.
{
    for i in $(seq 10000 13000); do printf 'A%s|0|OOO|0|X|Cholera\r\n' "$i"; done
    printf 'Z00   |3|OOO|0|X|Chol\xc3\xa9ra\r\n'
} >"$fixtures/utf8-tardif.txt"
# CR line ends, and a type that does not exist on its second line.
printf 'A00   |3|OOO|0|CHOLERA|Chol\xe9ra\rA01   |7|OOO|0|TYPHOIDE|Typho\xefde\r' \
    >"$fixtures/type-inconnu.txt"
printf 'Ancienne table\r\nCat Code\tLibell\xe9\r\nC K703\tCirrhose alcoolique\r\n' \
    >"$fixtures/Données été/CIM10.TXT"
# The workbook's sheet: a title, acts (one with an œ, a ’ and a ≥, which Windows-1252 lacks,
# one whose validity ended in 2009, one seen twice, periods of validity) and a note, every string
# shared; and three workbooks that the import refuses.
/usr/bin/python3 - "$fixtures" <<'PYTHON'
import os, sys, zipfile
from xml.sax.saxutils import escape

titles = ("Code à 7 caractères (et extension PMSI)", "Texte : titre-libellés-notes",
          "Typo ligne libellé", "Date de fin de validité", "Date de début de validité")
rows = [
    ("", "SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET AUTONOME", "T", "", ""),
    ("AHQP001", "Électromyographie par électrode de surface, sans enregistrement vidéo", "L", "", ""),
    ("", "Avec ou sans : mesure des vitesses de conduction", "N", "", ""),
    ("DEQP003", "Électrocardiographie sur ≥ 12 dérivations, pour un œdème du cœur’", "L", "", ""),
    ("ZZQK002", "Acte dont la validité a pris fin", "L", 40000, ""),
    ("DEQP004", "Acte valide jusqu'au 31 décembre 2025", "L", "31/12/2025 ;", ""),
    ("AHQP001", "Électromyographie en double", "L", "", ""),
    # Periods, months and several dates in a cell; a label row whose code is no act's.
    ("HBGD040", "Deux dates de fin", "L", "11/11/2015 ; 31/03/2026", "2001"),
    ("JDLD659", "Acte en attente", "L", "", "En attente"),
    ("EQLA665", "Acte d'une période", "L", "mars 2025", "26/04/2021"),
    ("EQLA665", "Le même acte, la période suivante", "L", "", "1er avril 2025"),
    ("aaaa001", "Code qui n'est pas un acte", "L", "", ""),
    ("AHLA002-1", "Extension écrite en nombre", "L", "", ""),
]

def workbook(path, rows, stored=False):
    strings = []
    def cell(value):
        if isinstance(value, int):
            return f"<c><v>{value}</v></c>"
        if value == "":
            return "<c/>"
        if value not in strings:
            strings.append(value)
        return f'<c t="s"><v>{strings.index(value)}</v></c>'
    sheet = "".join(f'<row r="{n}">{"".join(cell(value) for value in row)}</row>'
                    for n, row in enumerate(rows, 1))
    schemas = "http://schemas.openxmlformats.org"
    main = f"{schemas}/spreadsheetml/2006/main"
    office = f"{schemas}/officeDocument/2006/relationships"
    types = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    parts = {
        "[Content_Types].xml":
            f'<Types xmlns="{schemas}/package/2006/content-types">'
            '<Default Extension="rels" '
            'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/xl/workbook.xml" ContentType="{types}.sheet.main+xml"/>'
            f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{types}.worksheet+xml"/>'
            f'<Override PartName="/xl/sharedStrings.xml" ContentType="{types}.sharedStrings+xml"/>'
            "</Types>",
        "xl/workbook.xml":
            f'<workbook xmlns="{main}" xmlns:r="{office}"><sheets>'
            '<sheet name="CCAM" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            f'<Relationships xmlns="{schemas}/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{office}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{office}/sharedStrings" Target="sharedStrings.xml"/>'
            "</Relationships>",
        "xl/worksheets/sheet1.xml":
            f'<worksheet xmlns="{main}"><sheetData>{sheet}</sheetData></worksheet>',
    }
    parts["xl/sharedStrings.xml"] = (
        f'<sst xmlns="{main}" count="{len(strings)}" uniqueCount="{len(strings)}">'
        + "".join(f"<si><t>{escape(text)}</t></si>" for text in strings) + "</sst>")
    method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(path, "w", method) as archive:
        for name, text in parts.items():
            archive.writestr(name, '<?xml version="1.0" encoding="UTF-8"?>\n' + text)

folder = sys.argv[1]
workbook(os.path.join(folder, "CCAM.xlsx"), [titles] + rows)
# A two-digit year, which the import cannot read as a day.
workbook(os.path.join(folder, "illisible.xlsx"), [titles, ("AHQP001", "Acte", "L", "15/03/21", "")])
# Label rows that say Libellé: no act.
workbook(os.path.join(folder, "sans-acte.xlsx"), [titles, ("AHQP001", "Acte", "Libellé", "", "")])
# A stored sheet whose bytes changed under its checksum: the last label's shared string.
damaged = os.path.join(folder, "endommage.xlsx")
workbook(damaged, [titles] + rows, stored=True)
with open(damaged, "r+b") as file:
    data = file.read()
    at = data.rindex(b'<c t="s"><v>', 0, data.index(b"</sheetData>")) + len(b'<c t="s"><v>')
    file.seek(at)
    file.write(b"1" if data[at:at + 1] != b"1" else b"2")

# The fiche's three sources, in a folder with accents: a release file, the ClaML (XML and
# ATIH's zip of it) and a workbook with its titles and notes. The ClaML holds a chapter's and a
# block's rubrics that its codes inherit, a dagger code and its asterisk code, a modifier that
# gives E10.9 its fiche, a category that the release file lacks (A01), and lacks R60.0.
notes = os.path.join(folder, "Fiches été")
os.makedirs(notes)
with open(os.path.join(notes, "LIBCIM10MULTI.TXT"), "wb") as release:
    for line in ("A00   |3|OOO|0|CHOLERA|Choléra",
                 "A000  |0|OOO|0|CHOLERA A VIBRIO|Choléra à Vibrio cholerae 01, biovar cholerae",
                 "A06   |3|OOO|0|AMIBIASE|Amibiase",
                 "A064  |0|OONO|1|ABCES AMIBIEN|Abcès amibien du foie",
                 "E10   |3|OOO|0|DIABETE 1|Diabète sucré de type 1",
                 "E109  |0|OOO|0|DIABETE 1 SANS|Diabète sucré de type 1, sans complication",
                 "K77   |3|OOO|0|ATTEINTES|Atteintes hépatiques au cours de maladies classées "
                 "ailleurs",
                 "K770  |0|OOO|3|ATTEINTES INF|Atteintes hépatiques au cours de maladies "
                 "infectieuses et parasitaires classées ailleurs",
                 "R600  |0|OOO|0|OEDEME LOCALISE|Œdème localisé"):
        release.write(line.encode("cp1252") + b"\r\n")

def rubric(kind, label):
    return f'<Rubric kind="{kind}"><Label xml:lang="fr">{label}</Label></Rubric>'

def claml_class(code, kind, parent, label, *rubrics, usage="", more=""):
    return (f'<Class code="{code}" kind="{kind}"' + (f' usage="{usage}"' if usage else "") + ">"
            + (f'<SuperClass code="{parent}"/>' if parent else "") + more
            + rubric("preferred", label) + "".join(rubrics) + "</Class>\n")

claml = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE ClaML SYSTEM "ClaML.dtd">\n'
         '<ClaML version="2.0.0">\n'
         '<Title date="2024-12-16" name="CIM-10-FR" version="2025">CIM-10 FR 2025 à usage PMSI'
         '</Title>\n<UsageKinds><UsageKind mark="*" name="aster"/>'
         '<UsageKind mark="†" name="dagger"/></UsageKinds>\n<RubricKinds>'
         + "".join(f'<RubricKind inherited="false" name="{kind}"/>' for kind in
                   ("preferred", "inclusion", "exclusion", "coding-hint", "note", "text"))
         + "</RubricKinds>\n"
         '<Modifier code="S04E10_4"><SubClass code=".0"/><SubClass code=".9"/>'
         + rubric("text", "<Para>Les subdivisions suivantes sont à utiliser avec les catégories "
                  "E10-E14 :</Para>") + "</Modifier>\n"
         '<ModifierClass code=".0" modifier="S04E10_4"><SuperClass code="S04E10_4"/>'
         + rubric("preferred", "Avec coma") + "</ModifierClass>\n"
         '<ModifierClass code=".9" modifier="S04E10_4"><SuperClass code="S04E10_4"/>'
         + rubric("preferred", "Sans complication")
         + rubric("inclusion", "Diabète sans mention de complication") + "</ModifierClass>\n"
         + claml_class("I", "chapter", "", "Certaines maladies infectieuses et parasitaires",
                       rubric("inclusion", "maladies généralement reconnues comme contagieuses"),
                       rubric("exclusion", "grippe et autres infections respiratoires aiguës"
                              "<Reference>J00-J22</Reference>"))
         + claml_class("A00-A09", "block", "I", "Maladies intestinales infectieuses",
                       rubric("note", "<Para>Utiliser, au besoin, un code supplémentaire</Para>"
                              "<Para>pour identifier l'agent.</Para>"))
         + claml_class("A00", "category", "A00-A09", "Choléra",
                       more='<SubClass code="A00.0"/>')
         + claml_class("A00.0", "category", "A00", "Choléra à Vibrio cholerae 01, biovar cholerae",
                       rubric("inclusion", "Choléra classique"))
         + claml_class("A01", "category", "A00-A09", "Fièvres typhoïde et paratyphoïde")
         + claml_class("A06", "category", "A00-A09", "Amibiase",
                       rubric("exclusion", "autres maladies intestinales à protozoaires"
                              "<Reference>A07.-</Reference>"))
         + claml_class("A06.4", "category", "A06", "Abcès amibien du foie"
                       '<Reference usage="aster">K77.0</Reference>', usage="dagger")
         + claml_class("IV", "chapter", "", "Maladies endocriniennes, nutritionnelles et "
                       "métaboliques")
         + claml_class("E10-E14", "block", "IV", "Diabète sucré",
                       rubric("exclusion", "diabète gestationnel<Reference>O24.4</Reference>"))
         + claml_class("E10", "category", "E10-E14", "Diabète sucré de type 1",
                       rubric("inclusion", "Diabète insulinodépendant"),
                       more='<ModifiedBy code="S04E10_4" all="true"/>')
         + claml_class("XI", "chapter", "", "Maladies de l'appareil digestif")
         + claml_class("K70-K77", "block", "XI", "Maladies du foie")
         + claml_class("K77", "category", "K70-K77", "Atteintes hépatiques au cours de maladies "
                       "classées ailleurs")
         + claml_class("K77.0", "category", "K77", "Atteintes hépatiques au cours de maladies "
                       "infectieuses et parasitaires classées ailleurs",
                       rubric("inclusion", "abcès amibien du foie"
                              '<Reference usage="dagger">A06.4</Reference>'), usage="aster")
         + "</ClaML>\n")
with open(os.path.join(notes, "cim10fr.xml"), "wb") as xml:
    xml.write(claml.encode())
with zipfile.ZipFile(os.path.join(notes, "cim10fr.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("cim10fr2025syst_claml_20241216.xml", claml)
# The workbook's columns as the 2021 workbook titles them, and an act under three titles with
# their notes, a label note, a hint, the HAS information and its validity.
columns = ("Subdivision (titres) / Code à 7 caractères (libellés) ",
           "Code à 7 caractères (et extension PMSI) ", "Subdivision / Code toutes lignes",
           "Subdivision / Code à 7 caractères  (et extension PMSI)  / modificateurs ",
           "Texte : titre-libellés-notes ", "Informations complémentaires avis HAS",
           "Consigne de codage pour le PMSI", "Typo ligne libellé", "Date de début de validité",
           "Date de fin de validité")
workbook(os.path.join(notes, "CCAM-notes.xlsx"), [columns] + [
    ("01", "", "1", "1", "SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET AUTONOME", "", "", "T", "", ""),
    ("", "", "1", "", "À l'exclusion de : analgésie postopératoire (voir chapitre 17)", "", "",
     "NT", "", ""),
    ("", "", "1", "", "", "", "", "LV", "", ""),
    ("01.01", "", "01.01", "01.01", "ACTES DIAGNOSTIQUES SUR LE SYSTÈME NERVEUX", "", "", "T",
     "", ""),
    ("01.01.01", "", "01.01.01", "01.01.01", "Électromyographie [EMG]", "", "", "T", "", ""),
    ("", "", "01.01.01", "", "Facturation : une fois par jour", "", "", "NT", "", ""),
    ("AHQB027", "AHQB027", "AHQB027", "AHQB027", "Électromyographie de 1 ou 2 muscles",
     "Indication : évaluation des troubles du tonus", "Code père interdit pour le PMSI", "L",
     36892, "31/12/2030"),
    ("", "", "AHQB027", "[F, P, S, U]", "Formation : spécifique à cet acte", "", "", "N", "", ""),
    ("AHQP001", "AHQP001", "AHQP001", "AHQP001", "Électromyographie par électrode de surface",
     "", "", "L", 36892, ""),
])
PYTHON
# compare_import NAME STATUS FOLDER OUTPUT ARGUMENT...: runs both programs from FOLDER (in a
# copy of the fixtures) with the arguments, each expected to end with STATUS, then compares
# the file OUTPUT (relative to FOLDER) and the fiche's store beside it, their messages and what
# the folders hold; each side's folders stay in $work/linux.tree and $work/windows.tree.
compare_import() {
    local name=$1 expected=$2 folder=$3 output=$4
    shift 4
    local side status program=()
    # The store's name: OUTPUT's with .db in place of its extension.
    local store=$output
    [[ $(basename "$output") == ?*.* ]] && store=${output%.*}
    store+=.db
    for side in linux windows; do
        program=("$linux_import")
        [ "$side" = windows ] && program=("$wine" "$build/import/morvane-import.exe")
        rm -rf "$work/import" && cp -r "$fixtures" "$work/import"
        status=0
        (cd "$work/import/$folder" && "${program[@]}" "$@" >"$work/$side.out" 2>"$work/$side.err") ||
            status=$?
        echo "$status" >"$work/$side.status"
        (cd "$work/import" && find . | LC_ALL=C sort) >"$work/$side.files"
        if [ -f "$work/import/$folder/$output" ]; then
            cp "$work/import/$folder/$output" "$work/$side.written"
        else
            echo "(no file)" >"$work/$side.written"
        fi
        if [ -f "$work/import/$folder/$store" ]; then
            cp "$work/import/$folder/$store" "$work/$side.store"
        else
            echo "(no file)" >"$work/$side.store"
        fi
        rm -rf "$work/$side.tree" && cp -r "$work/import" "$work/$side.tree"
    done
    if [ "$(cat "$work/linux.status")" != "$expected" ]; then
        echo "morvane-import ends with status $(cat "$work/linux.status") on $name, not $expected:" \
            "$(cat "$work/linux.err")" >&2
        exit 1
    fi
    local part
    for part in status out err files written store; do
        if ! cmp -s "$work/linux.$part" "$work/windows.$part"; then
            echo "morvane-import.exe differs from Linux on $name ($part):" >&2
            diff <(od -c "$work/linux.$part") <(od -c "$work/windows.$part") >&2 || true
            exit 1
        fi
    done
}
compare_import "both files" 0 . CIM10.TXT -t "v test" LIBCIM10MULTI.TXT CCAM.xlsx
compare_import "the workbook alone" 0 . CIM10.TXT -t "v test" CCAM.xlsx
compare_import "the release file alone" 0 . CIM10.TXT --table-version="v test" LIBCIM10MULTI.TXT
compare_import "a missing file" 2 "Données été" CIM10.TXT -t "v test" ../LIBCIM10MULTI.TXT absent.xlsx
if ! cmp -s "$work/windows.written" "$fixtures/Données été/CIM10.TXT"; then
    echo "morvane-import.exe changed the old file on a failure" >&2
    exit 1
fi
compare_import "a folder with accents" 0 "Données été" CIM10.TXT -t "v test" ../CCAM.xlsx \
    ../LIBCIM10MULTI.TXT
compare_import "-o into it" 0 . "Données été/Référence.txt" -t "v test" \
    -o "Données été/Référence.txt" LIBCIM10MULTI.TXT
compare_import "acts valid on a given day" 0 . CIM10.TXT --date 31/12/2025 LIBCIM10MULTI.TXT \
    CCAM.xlsx
compare_import "an impossible day" 2 . CIM10.TXT -d 31/02/2025 LIBCIM10MULTI.TXT
compare_import "an unknown type" 2 . CIM10.TXT -t "v test" type-inconnu.txt
compare_import "the two halves" 0 . CIM10.TXT -t "v test" LIBCIM10MULTI_ch20.TXT \
    LIBCIM10MULTI_saufch20.TXT CCAM.xlsx
compare_import "chapter XX alone" 0 . CIM10.TXT -t "v test" LIBCIM10MULTI_ch20.TXT
compare_import "the whole file and a half" 2 . CIM10.TXT LIBCIM10MULTI.TXT LIBCIM10MULTI_ch20.TXT
compare_import "UTF-8 told after 64 KiB" 0 . CIM10.TXT -t "v test" utf8-tardif.txt
compare_import "periods of validity" 0 . CIM10.TXT -t "v test" --date 31/12/2024 CCAM.xlsx
compare_import "an unreadable date" 2 . CIM10.TXT -t "v test" illisible.xlsx
compare_import "a workbook without acts" 2 . CIM10.TXT -t "v test" sans-acte.xlsx
compare_import "a sheet damaged under its checksum" 2 . CIM10.TXT -t "v test" endommage.xlsx
compare_import "no file" 2 . CIM10.TXT -t "v test"
compare_import "an input named as the output" 2 . LIBCIM10MULTI.TXT -o LIBCIM10MULTI.TXT \
    CCAM.xlsx LIBCIM10MULTI.TXT
compare_import "the output through another path to an input" 2 "Données été" ../CCAM.xlsx \
    -o ".././CCAM.xlsx" ../CCAM.xlsx
if ! cmp -s "$work/windows.written" "$fixtures/CCAM.xlsx"; then
    echo "morvane-import.exe changed an input named as its output" >&2
    exit 1
fi
compare_import "a folder as the output" 2 . CIM10.TXT -o "Données été" LIBCIM10MULTI.TXT
compare_import "a bad option" 2 . CIM10.TXT --zzz LIBCIM10MULTI.TXT
compare_import "version" 0 . CIM10.TXT --version
compare_import "the ClaML's zip, first" 0 "Fiches été" CIM10.TXT -t "v fiche" cim10fr.zip \
    CCAM-notes.xlsx LIBCIM10MULTI.TXT
compare_import "the ClaML beside a name of its own" 0 "Fiches été" "Référence été.txt" \
    -o "Référence été.txt" -t "v fiche" LIBCIM10MULTI.TXT cim10fr.zip
compare_import "the ClaML alone" 2 "Fiches été" CIM10.TXT -t "v fiche" cim10fr.xml
compare_import "two ClaMLs" 2 "Fiches été" CIM10.TXT LIBCIM10MULTI.TXT cim10fr.xml cim10fr.zip
# The last: its folders are those that morvane-find reads below.
compare_import "the ClaML's XML" 0 "Fiches été" CIM10.TXT -t "v fiche" LIBCIM10MULTI.TXT \
    cim10fr.xml CCAM-notes.xlsx
echo "morvane-import.exe gives the Linux build's bytes on every case"

# morvane-find --fiche on the store that each side's import wrote gives the same bytes, status
# and messages. compare_fiche NAME STATUS TEXT LINUX_FOLDER WINDOWS_FOLDER ARGUMENT...: the
# Linux build runs from LINUX_FOLDER, morvane-find.exe from WINDOWS_FOLDER; the Linux build
# must end with STATUS and say TEXT, on a line of its output or of its messages.
compare_fiche() {
    local name=$1 expected=$2 text=$3 linux_folder=$4 windows_folder=$5
    shift 5
    local status_linux=0 status_windows=0
    (cd "$linux_folder" && "$linux_find" --fiche "$@" >"$work/linux.out" 2>"$work/linux.err") ||
        status_linux=$?
    (cd "$windows_folder" &&
        "$wine" "$build/cli/morvane-find.exe" --fiche "$@" >"$work/windows.out" 2>"$work/windows.err") ||
        status_windows=$?
    if [ "$status_linux" != "$expected" ] ||
        ! grep -qF -- "$text" "$work/linux.out" "$work/linux.err"; then
        echo "morvane-find --fiche ends with status $status_linux on $name, not $expected, or" \
            "does not say: $text" >&2
        cat "$work/linux.out" "$work/linux.err" >&2
        exit 1
    fi
    if [ "$status_linux" != "$status_windows" ] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
        ! cmp -s "$work/linux.err" "$work/windows.err"; then
        echo "morvane-find.exe --fiche differs from Linux on $name: status $status_windows" >&2
        diff "$work/linux.out" "$work/windows.out" >&2 || true
        diff "$work/linux.err" "$work/windows.err" >&2 || true
        exit 1
    fi
}
made_on_linux=$work/linux.tree
made_on_windows=$work/windows.tree
reference="Fiches été/CIM10.TXT"
# Each side reads its own side's store; then each reads the other's, the same file.
for stores in "$made_on_linux $made_on_windows" "$made_on_windows $made_on_linux"; do
    read -r linux_store windows_store <<<"$stores"
    compare_fiche "a diagnosis with its chapter's and its block's notes" 0 \
        $'note\tA00-A09\tUtiliser, au besoin' "$linux_store" "$windows_store" -f "$reference" A000
    compare_fiche "a dagger code and its asterisk code" 0 $'astérisque\tA06.4\t' \
        "$linux_store" "$windows_store" -f "$reference" A06.4 K770
    compare_fiche "a code given its fiche by a modifier" 0 $'texte\tE10\t' "$linux_store" \
        "$windows_store" -f "$reference" E10.9
    compare_fiche "an act with its titles' notes" 0 $'note\t01.01.01\tFacturation' \
        "$linux_store" "$windows_store" -f "$reference" ahqb027
    compare_fiche "a heading and its subdivisions" 0 $'subdivision\tA00.0\t' "$linux_store" \
        "$windows_store" -f "$reference" A00
    compare_fiche "a code without a fiche" 1 "Z99.9 : aucune fiche" "$linux_store" \
        "$windows_store" -f "$reference" A00.0 Z99.9 AHQP001
done
# A store beside a file that is not the one it was made for, and no store at all.
for side in linux windows; do
    cp "$fixtures/Données été/CIM10.TXT" "$work/$side.tree/Fiches été/CIM10.TXT"
done
compare_fiche "a store made for another reference file" 2 \
    "a été fait pour un autre fichier (v fiche)" "$made_on_linux" "$made_on_windows" \
    -f "$reference" A00.0
compare_fiche "no store beside the reference file" 2 "Données été/CIM10.db introuvable" \
    "$made_on_linux" "$made_on_windows" -f "Données été/CIM10.TXT" A00.0
# The store beside the program, found with its reference file from any current folder.
mkdir "$work/Programme été"
cp "$build/cli/morvane-find.exe" "$work/Programme été/"
compare_import "the ClaML's zip, for the program's folder" 0 "Fiches été" CIM10.TXT \
    -t "v fiche" LIBCIM10MULTI.TXT cim10fr.zip CCAM-notes.xlsx
cp "$work/windows.tree/Fiches été/CIM10.TXT" "$work/windows.tree/Fiches été/CIM10.db" \
    "$work/Programme été/"
if [ "$(cd "$work/elsewhere" && "$wine" "$work/Programme été/morvane-find.exe" --fiche A06.4)" != \
    "$(cd "$work/linux.tree/Fiches été" && "$linux_find" --fiche -f CIM10.TXT A06.4)" ]; then
    echo "morvane-find.exe --fiche does not read the store beside itself" >&2
    exit 1
fi
echo "morvane-find.exe --fiche gives the Linux build's bytes on either side's store"

# Ctrl-C while morvane-import.exe writes: Wine turns a SIGINT into the console's CTRL_C_EVENT,
# handed to the program's handler on a thread of its own, as Windows does. The temporary file
# goes and the old file stays; the status is Ctrl-C's, STATUS_CONTROL_C_EXIT, of which Wine
# keeps the low byte. A release file of a million lines gives a second or so to send it in.
stopped=$work/stopped
mkdir -p "$stopped"
cp "$fixtures/Données été/CIM10.TXT" "$stopped/CIM10.TXT"
/usr/bin/python3 - "$stopped/LIBCIM10MULTI.TXT" <<'PYTHON'
import sys
with open(sys.argv[1], "wb") as release:
    for i in range(1000000):
        release.write(b"A%02d%04d|0|OOO|0|X|Libell\xe9 d'un diagnostic %d\r\n"
                      % (10 + i % 90, i % 10000, i))
PYTHON
(cd "$stopped" && exec "$wine" "$build/import/morvane-import.exe" LIBCIM10MULTI.TXT 2>/dev/null) &
importing=$!
for _ in $(seq 3000); do
    compgen -G "$stopped/~CIM10.TXT.*.tmp" >/dev/null && break
    sleep 0.01
done
if ! compgen -G "$stopped/~CIM10.TXT.*.tmp" >/dev/null; then
    echo "morvane-import.exe made no temporary file to stop it on" >&2
    exit 1
fi
kill -INT "$importing"
status=0
wait "$importing" || status=$?
if [ "$status" != 58 ] || [ "$(ls -A "$stopped" | LC_ALL=C sort | tr '\n' ' ')" != \
    "CIM10.TXT LIBCIM10MULTI.TXT " ] || ! cmp -s "$stopped/CIM10.TXT" "$fixtures/Données été/CIM10.TXT"; then
    echo "morvane-import.exe stopped by Ctrl-C: status $status, left:" $(ls -A "$stopped") >&2
    exit 1
fi
echo "morvane-import.exe stopped by Ctrl-C leaves the old file and no temporary one"

# The window program answers on the command line without opening a window.
"$wine" "$build/app/Morvane.exe" --version | head -n 1

# The package as IT deploys it, in a Wine prefix of its own.
bash "$root/scripts/test-msi.sh" "$build"
echo "Windows tests passed"
