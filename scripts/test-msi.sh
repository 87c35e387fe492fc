#!/usr/bin/env bash
# Tests the MSI as IT deploys it: its tables read with msiinfo, then, in a fresh Wine prefix,
# a silent install, the installed programs finding the reference file in the data folders, the
# window, the same package again, a newer one over it, an older one refused, and a silent
# removal that leaves nothing of the package but the data folders. scripts/test-windows.sh runs
# it after the Windows build; the build's MSI is made again with scripts/build-msi.sh when it is
# missing or older than what it holds.
#
#     bash scripts/test-msi.sh [BUILD_FOLDER]     (default: build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/windows}")
started=$(date +%s)
bash "$root/scripts/install-packages.sh" wixl msitools wine64 xvfb x11-utils
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver

fail() {
    echo "MSI: $*" >&2
    exit 1
}

[ -f "$build/CMakeCache.txt" ] || fail "$build is no build: run scripts/test-windows.sh first"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$build/morvane-$version-x64.msi
# The build's package, made again only when what it holds is newer.
if [ ! -f "$msi" ] || [ -n "$(find "$build/app/Morvane.exe" "$build/cli/morvane-find.exe" \
    "$build/import/morvane-import.exe" "$root/packaging/windows/Morvane.wxs" \
    "$root/scripts/build-msi.sh" "$root/LICENSE" "$root/packaging/windows/AUTRES-LICENCES.txt" \
    "$root/data/CIM10.TXT" -newer "$msi")" ]; then
    [ "$(bash "$root/scripts/build-msi.sh" "$build")" = "$msi" ] || fail "not written as $msi"
fi
work=$(mktemp -d /tmp/morvane-msi-XXXXXX)
# Wine's menu builder stays off: it would copy the shortcut into this machine's own menus.
export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES=winemenubuilder.exe=d
xvfb=
trap '"$wineserver" -k 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"' EXIT
# The fresh prefix is made while a newer package of the same programs, for the upgrade (the
# patch number one higher), is built.
"$wine" wineboot -i >/dev/null 2>&1 &
boot=$!
newer_version=${version%.*}.$((${version##*.} + 1))
newer=$(bash "$root/scripts/build-msi.sh" "$build" "$newer_version" \
    "$work/morvane-$newer_version-x64.msi")
wait "$boot" || fail "wineboot could not make a prefix"

# --- The tables -------------------------------------------------------------------------------
# table MSI NAME: the table's rows, without its three heading lines. msiinfo writes a binary
# column's streams into a folder of the current one, which is the test's own.
table() {
    (cd "$work" && msiinfo export "$1" "$2") | tail -n +4 | tr -d '\r' | LC_ALL=C sort
}
# expect_rows MSI NAME ROW...: the table holds each row, exactly, among its rows.
expect_rows() {
    local package=$1 name=$2 row
    shift 2
    local rows
    rows=$(table "$package" "$name")
    for row in "$@"; do
        grep -qxF "$row" <<<"$rows" || fail "$name lacks the row '$row'; it holds:"$'\n'"$rows"
    done
}
upgrade_code='{01783319-8017-4DF2-965B-F00870ADB269}'
tab=$'\t'
expect_rows "$msi" Directory \
    "INSTALLFOLDER${tab}ProgramFiles64Folder${tab}Morvane" \
    "ExampleFolder${tab}INSTALLFOLDER${tab}exemple" \
    "MachineDataFolder${tab}CommonAppDataFolder${tab}Morvane"
files=$(table "$msi" File | cut -f 1-3)
expected_files=$(LC_ALL=C sort <<EOF
AUTRES_LICENCES.txt${tab}OtherLicences${tab}AUTRES-LICENCES.txt
Example_CIM10.TXT${tab}Example${tab}CIM10.TXT
LICENSE.txt${tab}Licence${tab}LICENSE.txt
Morvane.exe${tab}WindowProgram${tab}Morvane.exe
morvane_find.exe${tab}FindProgram${tab}morvane-find.exe
morvane_import.exe${tab}ImportProgram${tab}morvane-import.exe
EOF
)
[ "$files" = "$expected_files" ] || fail "the File table holds:"$'\n'"$files"
# The programs in the program's folder, the sample in its subfolder; every component 64-bit,
# the data folder's only with CREATEDATAFOLDER and permanent.
components=$(table "$msi" Component | cut -f 1,3-5)
expected_components=$(LC_ALL=C sort <<EOF
Example${tab}ExampleFolder${tab}256${tab}
FindProgram${tab}INSTALLFOLDER${tab}256${tab}
ImportProgram${tab}INSTALLFOLDER${tab}256${tab}
Licence${tab}INSTALLFOLDER${tab}256${tab}
MachineDataFolder${tab}MachineDataFolder${tab}272${tab}CREATEDATAFOLDER
OtherLicences${tab}INSTALLFOLDER${tab}256${tab}
WindowProgram${tab}INSTALLFOLDER${tab}256${tab}
EOF
)
[ "$components" = "$expected_components" ] || fail "the Component table holds:"$'\n'"$components"
# The folder it makes is readable by users, writable by the system and administrators only:
# Wine keeps no such rights, so only the table shows them.
expect_rows "$msi" MsiLockPermissionsEx \
    "MachineDataFolderRights${tab}MachineDataFolder${tab}CreateFolder${tab}D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)${tab}"
expect_rows "$msi" File "$(table "$msi" File | grep '^Morvane.exe' | cut -f 1-4)${tab}$version.0${tab}1036${tab}512${tab}1"
expect_rows "$msi" Shortcut \
    "StartMenuShortcut${tab}ProgramMenuFolder${tab}Morvane${tab}WindowProgram${tab}[#Morvane.exe]${tab}${tab}Trouver les codes CIM-10 et CDAM par mots-clés${tab}${tab}Morvane.ico${tab}${tab}${tab}INSTALLFOLDER${tab}${tab}${tab}${tab}"
expect_rows "$msi" Property "ProductVersion${tab}$version" "UpgradeCode${tab}$upgrade_code" \
    "ProductName${tab}Morvane" "Manufacturer${tab}Les développeurs de Morvane" \
    "ALLUSERS${tab}1" "ARPPRODUCTICON${tab}Morvane.ico" \
    "SecureCustomProperties${tab}WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;CREATEDATAFOLDER"
arp_size=$(table "$msi" Property | sed -n "s/^ARPSIZE$tab//p")
[ "$arp_size" -gt 1000 ] || fail "ARPSIZE is '$arp_size'"
table "$msi" Icon | grep -q "^Morvane.ico$tab" || fail "no icon in the Icon table"
# Every version below this one is replaced; a newer one stops the install.
expect_rows "$msi" Upgrade \
    "$upgrade_code$tab$tab$version$tab${tab}1$tab${tab}WIX_UPGRADE_DETECTED" \
    "$upgrade_code$tab$version$tab$tab${tab}2$tab${tab}WIX_DOWNGRADE_DETECTED"
table "$msi" InstallExecuteSequence | grep -q "^RemoveExistingProducts$tab" ||
    fail "no RemoveExistingProducts in InstallExecuteSequence"
msiinfo suminfo "$msi" | grep -qx 'Template: x64;1036' || fail "the package is not x64;1036"
# The newer package differs in its version and product code only: the same upgrade code and
# the same component GUIDs, which name the same files at the same places for ever.
[ "$(table "$msi" Component)" = "$(table "$newer" Component)" ] ||
    fail "the component GUIDs change from one build to the next"
expect_rows "$newer" Property "ProductVersion$tab$newer_version" "UpgradeCode$tab$upgrade_code"
[ "$(table "$msi" Property | grep ^ProductCode)" != "$(table "$newer" Property | grep ^ProductCode)" ] ||
    fail "two versions share a product code"
echo "MSI tables checked: $(basename "$msi")"

# --- Installed under Wine ---------------------------------------------------------------------
windows_path() { "$wine" cmd /c "echo $1" 2>/dev/null | tr -d '\r'; }
unix_path() { readlink -m "$("$wine" winepath -u "$1" 2>/dev/null)"; }
program_folder=$(unix_path 'C:\Program Files\Morvane')
machine_data=$(unix_path "$(windows_path '%PROGRAMDATA%')\\Morvane")
user_data=$(unix_path "$(windows_path '%APPDATA%')\\Morvane")
# Windows Installer puts a per-machine shortcut in the Start menu of all users; Wine's puts it in
# the installing user's.
shortcuts=("$(unix_path "$(windows_path '%PROGRAMDATA%')\\Microsoft\\Windows\\Start Menu\\Programs")/Morvane.lnk"
    "$(unix_path "$(windows_path '%APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs")/Morvane.lnk")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# registry KEY: the key and all under it, as text.
registry() {
    "$wine" reg export "$1" "$work/export.reg" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'
}
# The Programs and Features entries that are Morvane's, one line each: "key version size".
entries() {
    registry "$uninstall_key" | awk -F'"' '
        /^\[/ { key = substr($0, 2, length($0) - 2) }
        $2 == "DisplayName" && $4 == "Morvane" { named[key] = 1 }
        $2 == "DisplayVersion" { version[key] = $4 }
        $2 == "Size" { size[key] = $4 }
        END { for (key in named) print key, version[key], size[key] }'
}
msiexec() {
    local status=0
    "$wine" msiexec "$@" || status=$?
    echo "$status"
}
# What the program's folder holds, with each file's checksum.
installed() {
    (cd "$program_folder" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
# run_find FOLDER ARGUMENT...: the installed morvane-find.exe from FOLDER, its output and status.
run_find() {
    local folder=$1 status=0
    shift
    (cd "$folder" && "$wine" "$program_folder/morvane-find.exe" "$@" 2>&1) || status=$?
    echo "status $status"
}

[ "$(msiexec /i "$msi" /qn)" = 0 ] || fail "msiexec /i /qn failed"
for program in app/Morvane.exe cli/morvane-find.exe import/morvane-import.exe; do
    cmp -s "$program_folder/${program#*/}" "$build/$program" ||
        fail "${program#*/} is not installed in the program's folder"
done
cmp -s "$program_folder/LICENSE.txt" "$root/LICENSE" || fail "no LICENSE.txt"
cmp -s "$program_folder/AUTRES-LICENCES.txt" "$root/packaging/windows/AUTRES-LICENCES.txt" ||
    fail "no AUTRES-LICENCES.txt"
cmp -s "$program_folder/exemple/CIM10.TXT" "$root/data/CIM10.TXT" || fail "no exemple\\CIM10.TXT"
shortcut=
for candidate in "${shortcuts[@]}"; do
    [ -f "$candidate" ] && shortcut=$candidate
done
[ -n "$shortcut" ] || fail "no Start menu shortcut Morvane"
grep -aq 'C:\\Program Files\\Morvane\\Morvane.exe' "$shortcut" ||
    fail "the shortcut does not start the installed Morvane.exe"
[ ! -e "$machine_data" ] || fail "the data folder was made without CREATEDATAFOLDER"
[ "$(entries | wc -l)" = 1 ] || fail "not one Programs and Features entry: $(entries)"
read -r key entry_version entry_size <<<"$(entries)"
[ "$entry_version $entry_size" = "$version $arp_size" ] ||
    fail "the entry gives version $entry_version and size $entry_size"
publisher=$(registry "$key" | sed -n 's/^"Publisher"="\(.*\)"$/\1/p')
[ "$publisher" = "Les développeurs de Morvane" ] || fail "the entry's publisher is '$publisher'"
registry 'HKLM\Software\Classes\Installer\Products' | grep -q '^"ProductIcon"=.*Morvane.ico"$' ||
    fail "the product has no icon"
echo "installed: the three programs, the licences, the sample in exemple\\, $(basename "$shortcut")" \
    "in the Start menu, one entry $version in Programs and Features"

# The sample under exemple\ and an empty program's folder find nothing.
empty=$work/empty
mkdir "$empty"
absent=$(run_find "$empty" cirrhose)
[ "$absent" = $'morvane-find: Fichier référence introuvable.\nstatus 2' ] ||
    fail "the installed morvane-find.exe found a file where there is none: $absent"

# The same package again changes nothing.
before=$(installed)
before_entry=$(registry "$key" | grep -v '^"InstallDate"')
[ "$(msiexec /i "$msi" /qn)" = 0 ] || fail "a second msiexec /i of the same package failed"
[ "$(installed)" = "$before" ] || fail "a second install changed the program's folder"
[ "$(registry "$key" | grep -v '^"InstallDate"')" = "$before_entry" ] ||
    fail "a second install changed the Programs and Features entry"
echo "the same package again: nothing changed"

# A newer package replaces the older, files and entry, and makes the data folder when asked.
echo altered >"$program_folder/LICENSE.txt"
[ "$(msiexec /i "$newer" /qn CREATEDATAFOLDER=1)" = 0 ] || fail "the newer package failed"
cmp -s "$program_folder/LICENSE.txt" "$root/LICENSE" || fail "the upgrade left the old LICENSE.txt"
[ "$(installed)" = "$before" ] || fail "the upgrade left another program's folder"
[ "$(entries | wc -l)" = 1 ] || fail "not one entry after the upgrade: $(entries)"
read -r key entry_version entry_size <<<"$(entries)"
[ "$entry_version" = "$newer_version" ] || fail "the entry says $entry_version after the upgrade"
[ -d "$machine_data" ] && [ -z "$(ls -A "$machine_data")" ] ||
    fail "CREATEDATAFOLDER=1 did not make an empty %PROGRAMDATA%\\Morvane"
# An older package over a newer one stops and changes nothing.
[ "$(msiexec /i "$msi" /qn)" != 0 ] || fail "the older package went over the newer"
[ "$(entries | cut -d ' ' -f 2)" = "$newer_version" ] || fail "the older package replaced the newer"
echo "the newer $newer_version replaced $version, one entry; the older one refused over it"

# The hospital's file in %PROGRAMDATA%\Morvane serves from a folder that holds none; the
# user's own in %APPDATA%\Morvane comes first.
cp "$root/data/CIM10.TXT" "$machine_data/CIM10.TXT"
expected=$(run_find "$empty" -f "$(windows_path '%PROGRAMDATA%')\\Morvane\\CIM10.TXT" cirrhose alcool)
[ "$(tail -n 1 <<<"$expected")" = "status 0" ] || fail "the sample gives: $expected"
[ "$(run_find "$empty" cirrhose alcool)" = "$expected" ] ||
    fail "morvane-find.exe does not read %PROGRAMDATA%\\Morvane\\CIM10.TXT"
mkdir -p "$user_data"
printf 'Table de Zo\xe9\r\nCat Code\tLibell\xe9\r\nC K703\tCirrhose alcoolique du poste\r\n' \
    >"$user_data/CIM10.TXT"
[ "$(run_find "$empty" cirrhose alcool)" = $'CIM\tC\tK703\tCirrhose alcoolique du poste\nstatus 0' ] ||
    fail "%APPDATA%\\Morvane does not come before %PROGRAMDATA%\\Morvane"
echo "morvane-find.exe reads %PROGRAMDATA%\\Morvane\\CIM10.TXT, and %APPDATA%\\Morvane's before it"

# The installed window starts, in the shortcut's folder, on a virtual X server: Wine shows its
# windows only in a session started with a display.
"$wineserver" -k -w 2>/dev/null || true
source "$root/scripts/virtual-display.sh"
start_virtual_display 800x600
(cd "$program_folder" && DISPLAY=$display exec "$wine" "$program_folder/Morvane.exe") \
    >/dev/null 2>&1 &
window=
for _ in $(seq 150); do
    window=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -o '"Morvane[^"]*"' || true)
    [ -n "$window" ] && break
    sleep 0.2
done
"$wineserver" -k -w 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
xvfb=
[ -n "$window" ] || fail "the installed Morvane.exe showed no window"
echo "the installed Morvane.exe opened its window, $(head -n 1 <<<"$window")"

# Removal leaves none of the package's files or keys; the data folders and their files stay,
# the folder that the install made too, even empty (Wine would keep that one even without the
# permanent bit, which the Component table shows).
rm "$machine_data/CIM10.TXT"
[ "$(msiexec /x "$newer" /qn)" = 0 ] || fail "msiexec /x /qn failed"
left=$(cd "$WINEPREFIX/drive_c" && find . -ipath '*morvane*' |
    grep -vxF -e "./${machine_data#"$WINEPREFIX/drive_c/"}" -e "./${user_data#"$WINEPREFIX/drive_c/"}" \
        -e "./${user_data#"$WINEPREFIX/drive_c/"}/CIM10.TXT" || true)
[ -z "$left" ] || fail "the removal left: $left"
[ -z "$(ls -A "$WINEPREFIX/drive_c/windows/Installer" 2>/dev/null)" ] ||
    fail "the removal left in C:\\windows\\Installer: $(ls -A "$WINEPREFIX/drive_c/windows/Installer")"
# The upgrade code as Windows Installer's keys spell it, and the last product code. The one
# mention allowed is the permanent data folder's component, kept for the system (the null
# client) as Windows Installer keeps every permanent component.
squashed_upgrade_code=9133871071082FD469B50F8007DA2B96
permanent_folder="\\Components\\32BF879F664CF114DB338D023F683B9B] \"00000000000000000000000000000000\"="
product_code=${key##*\\}
for hive in HKLM HKCU; do
    keys=$(registry "$hive\\Software" | awk '/^\[/ { key = $0 } { print key, $0 }' |
        grep -iF -e morvane -e "$squashed_upgrade_code" -e "${product_code//[\{\}]/}" |
        grep -vF "$permanent_folder" || true)
    [ -z "$keys" ] || fail "the removal left in $hive: $keys"
done
[ -d "$machine_data" ] && [ -z "$(ls -A "$machine_data")" ] ||
    fail "the removal took the empty %PROGRAMDATA%\\Morvane"
[ -f "$user_data/CIM10.TXT" ] || fail "the removal took %APPDATA%\\Morvane\\CIM10.TXT"
echo "msiexec /x left nothing of the package; the data folders stay"
echo "MSI tests passed in $(($(date +%s) - started)) s"
