#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian root, as a coder's machine would get it, and
# uses it from there: --version, man, a search with the user's own reference file, the window
# started from its menu entry's Exec line under a virtual X server, and a removal that leaves
# nothing behind. Needs root (debootstrap, chroot) and a Debian mirror; takes some minutes.
#
#   sudo bash scripts/try-package.sh [SUITE]     bookworm (Debian 12, the default) or noble
#                                                (Ubuntu 24.04)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:-bookworm}
case $suite in
noble)
    # Debian's debootstrap knows Ubuntu's suites by their common script; the root brings
    # Ubuntu's own keyring for apt, but Debian has none to check the first download with.
    bootstrap=(--no-check-gpg --components=main,universe --include=ubuntu-keyring "$suite")
    bootstrap_end=(http://archive.ubuntu.com/ubuntu /usr/share/debootstrap/scripts/gutsy)
    ;;
*)
    bootstrap=("$suite")
    bootstrap_end=(http://deb.debian.org/debian)
    ;;
esac
version=$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$root/build/package/morvane_${version}_amd64.deb
target=$root/build/root-$suite

bash "$root/scripts/install-packages.sh" debootstrap
[ -f "$deb" ] || (cd "$root" && cmake --workflow --preset package >/dev/null)
if [ ! -x "$target/usr/bin/apt-get" ]; then
    debootstrap --variant=minbase "${bootstrap[@]}" "$target" "${bootstrap_end[@]}"
fi
mount -t proc proc "$target/proc"
mount --bind /dev/pts "$target/dev/pts"
trap 'umount "$target/proc" "$target/dev/pts"' EXIT
cp "$deb" "$target/tmp/"
cp "$root/data/CIM10.TXT" "$target/tmp/sample.txt"

chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    bash -euo pipefail -s "$(basename "$deb")" <<'INSIDE'
deb=/tmp/$1
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# What a desktop brings anyway: man, a virtual X server to show the window on, and xwininfo.
apt-get install -y -qq --no-install-recommends man-db xvfb x11-utils x11-apps >/dev/null
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
echo "== installed: $(dpkg-query -W -f='${Package} ${Version} ${Status}' morvane)"
echo "== morvane-find --version"; morvane-find --version
echo "== man morvane-find (first lines)"; MANPAGER=cat MANWIDTH=80 man morvane-find | head -n 8
echo "== man -w with LANG=C: $(LANG=C man -w morvane-find)"

id coder >/dev/null 2>&1 || useradd -m coder
su coder -c 'mkdir -p ~/.local/share/morvane && cp /tmp/sample.txt ~/.local/share/morvane/CIM10.TXT'
echo "== a search from the home folder, with ~/.local/share/morvane/CIM10.TXT"
su coder -c 'cd ~ && morvane-find cirrhose alcool; morvane-find -c cirrhose'

echo "== morvane-import --version"; morvane-import --version | head -n 1
echo "== man morvane-import (first lines)"; MANPAGER=cat MANWIDTH=80 man morvane-import | head -n 8
echo "== a release file imported into ~/.local/share/morvane/CIM10.TXT, then searched"
su coder -c "cd ~ && printf 'A00   |3|OOO|0|CHOLERA|Chol\\351ra\\r\\nK703  |0|OOO|0|CIRRHOSE|Cirrhose alcoolique\\r\\n' >LIB.TXT &&
    morvane-import -o ~/.local/share/morvane/CIM10.TXT LIB.TXT && morvane-find cirrhose"

echo "== the window, started from the desktop entry's Exec line"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/fr.morvane.Morvane.desktop)
su coder -s /bin/bash -c "cd ~ && { Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & x=\$!; };
    sleep 2; { DISPLAY=:7 $exec_line & program=\$!; }; sleep 3;
    DISPLAY=:7 xwininfo -name Morvane | grep -E 'Window id|Width|Height';
    DISPLAY=:7 xprop -name Morvane WM_CLASS _NET_WM_ICON | cut -c1-80 | head -n 2;
    DISPLAY=:7 xwd -silent -name Morvane -out /tmp/window.xwd;
    kill \$program \$x 2>/dev/null; wait"

echo "== apt-get remove morvane"
owned=$(dpkg -L morvane | while read -r path; do [ -d "$path" ] || echo "$path"; done)
apt-get remove -y -qq morvane >/dev/null
left=$(for path in $owned; do [ -e "$path" ] && echo "$path"; done; true)
# Its folders too, unless another package still has files in them.
left+=$(find /usr/share/doc/morvane /usr/share/morvane 2>/dev/null; true)
if [ -n "$left" ]; then
    echo "left behind:"; echo "$left"; exit 1
fi
echo "== removal left none of the package's $(wc -w <<<"$owned") files behind"
INSIDE
# Without ImageMagick the picture stays in the root as an xwd file; that is no failure.
if convert "$target/tmp/window.xwd" "$root/build/window-$suite.png" 2>/dev/null; then
    echo "the window as it opened: build/window-$suite.png"
fi
