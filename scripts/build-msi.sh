#!/usr/bin/env bash
# Makes the MSI that a hospital's IT installs, morvane-VERSION-x64.msi in the Windows build's
# folder, from its three programs, the licences and the sample, with msitools' wixl and
# packaging/windows/Morvane.wxs. msibuild then sets what wixl's subset of WiX cannot say: the
# data folder's condition and permanence, the secure property, the programs' file versions,
# the size shown in Programs and Features, and the package's language.
#
#     bash scripts/build-msi.sh [BUILD_FOLDER [VERSION OUTPUT]]
#     (defaults: build/windows, the project's version, BUILD_FOLDER/morvane-VERSION-x64.msi;
#     another version is for trying an upgrade, the programs keeping their own)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/windows}")
bash "$root/scripts/install-packages.sh" wixl msitools

# The programs' version is the project's, as the build configured it.
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "build-msi.sh: $build is no build: run scripts/test-windows.sh first" >&2
    exit 1
fi
file_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=${2:-$file_version}
output=$(readlink -m "${3:-$build/morvane-$version-x64.msi}")
# Windows Installer compares three fields, the first two below 256, the third below 65536.
if ! [[ "$version" =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,5})$ ]] ||
    [ "${BASH_REMATCH[1]}" -gt 255 ] || [ "${BASH_REMATCH[2]}" -gt 255 ] ||
    [ "${BASH_REMATCH[3]}" -gt 65535 ]; then
    echo "build-msi.sh: $version is no MSI version (A.B.C, A and B below 256, C below 65536)" >&2
    exit 2
fi
programs=(app/Morvane.exe cli/morvane-find.exe import/morvane-import.exe)
for file in "${programs[@]}" Morvane.ico; do
    if [ ! -f "$build/$file" ]; then
        echo "build-msi.sh: no $build/$file: build the windows preset first" >&2
        exit 1
    fi
done

# Written beside the output and moved in place once whole.
mkdir -p "$(dirname "$output")"
partial=$(mktemp "$output.XXXXXX")
trap 'rm -f "$partial"' EXIT
# wixl finds sources only by relative paths.
cd "$root"
relative_build=$(realpath --relative-to="$root" "$build")
wixl --arch x64 -D Version="$version" -D BuildFolder="$relative_build" -D SourceFolder=. \
    -D IconFile="$relative_build/Morvane.ico" -o "$partial" packaging/windows/Morvane.wxs

size=0
for file in "${programs[@]/#/$build/}" LICENSE packaging/windows/AUTRES-LICENCES.txt \
    data/CIM10.TXT; do
    size=$((size + $(stat -c %s "$file")))
done
secure=$(msiinfo export "$partial" Property | sed -n 's/^SecureCustomProperties\t//p')
# Under %PROGRAMDATA% every user may create files: the folder that the install makes keeps only
# its own rights, read for users, full for the system and administrators, so that no user can
# put a file there that every other user then reads. SDDL names them by their SIDs, the same in
# every language of Windows (Windows Installer 5).
rights=$(mktemp -d)
trap 'rm -f "$partial"; rm -rf "$rights"' EXIT
printf '%s\t%s\t%s\t%s\t%s\n' \
    MsiLockPermissionsEx LockObject Table SDDLText Condition s72 s72 s32 s0 S255 \
    MsiLockPermissionsEx MsiLockPermissionsEx "" "" "" \
    MachineDataFolderRights MachineDataFolder CreateFolder \
    'D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)' "" |
    sed 's/\t*$//' >"$rights/MsiLockPermissionsEx.idt"
# The folder is made only when CREATEDATAFOLDER is set, and never removed (16: permanent, 256:
# 64-bit). Without the property among the secure ones, a managed install would drop it.
msibuild "$partial" \
    -q "UPDATE Component SET Attributes = 272, Condition = 'CREATEDATAFOLDER' WHERE Component = 'MachineDataFolder'" \
    -q "UPDATE Property SET Value = '${secure:+$secure;}CREATEDATAFOLDER' WHERE Property = 'SecureCustomProperties'" \
    -q "UPDATE File SET Version = '$file_version.0', Language = '1036' WHERE File = 'Morvane.exe' OR File = 'morvane_find.exe' OR File = 'morvane_import.exe'" \
    -q "INSERT INTO Property (Property, Value) VALUES ('ARPSIZE', '$(((size + 1023) / 1024))')" \
    -i "$rights/MsiLockPermissionsEx.idt" \
    -s "Morvane $version" "Les développeurs de Morvane" "x64;1036" \
    "{$(tr a-z A-Z </proc/sys/kernel/random/uuid)}"
mv -f "$partial" "$output"
rm -rf "$rights"
trap - EXIT
echo "$output"
