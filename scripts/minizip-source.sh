#!/usr/bin/env bash
# Fetches Debian's minizip source package, with apt's own verification of the archive's
# signature, and unpacks it once under build/minizip-source/VERSION; prints the unpacked folder.
# The Windows build compiles minizip from it, so that it carries the same library as Linux.
# apt runs with a private configuration in that folder: the machine's own is never touched.
#
#     bash scripts/minizip-source.sh   (scripts/test-windows.sh runs it, with WINDOWS_PACKAGES)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=$root/build/minizip-source

unpacked() { find "$cache/$1" -mindepth 2 -maxdepth 2 -name unzip.c -printf '%h\n' 2>/dev/null | head -n 1; }

# The version of the Linux build's libminizip-dev when it is installed, else the newest at hand.
wanted=$(dpkg-query -W -f='${source:Version}' libminizip-dev 2>/dev/null || true)
if [ -z "$wanted" ]; then
    wanted=$(ls "$cache" 2>/dev/null | grep -v '^apt$' | sort -V | tail -n 1 || true)
fi
if [ -n "$wanted" ] && [ -n "$(unpacked "$wanted")" ]; then
    unpacked "$wanted"
    exit 0
fi

# The source suite of the system's own release.
. /etc/os-release
if [ "${ID:-}" != debian ] || [ -z "${VERSION_CODENAME:-}" ]; then
    echo "minizip's source is fetched from Debian's archive for a Debian release, not for" \
        "${PRETTY_NAME:-this system}: give an unpacked minizip source package in" \
        "MORVANE_MINIZIP_SOURCE" >&2
    exit 1
fi
if ! command -v dpkg-source >/dev/null; then
    echo "unpacking minizip's source needs dpkg-source: install dpkg-dev" >&2
    exit 1
fi
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $VERSION_CODENAME main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $VERSION_CODENAME-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o APT::Sandbox::User=root -qq)
apt-get "${apt_options[@]}" update

available=$(apt-cache "${apt_options[@]}" showsrc minizip | sed -n 's/^Version: //p' | sort -V | tail -n 1)
if [ -z "$available" ]; then
    echo "Debian $VERSION_CODENAME has no minizip source package" >&2
    exit 1
fi
if [ -z "$wanted" ] || ! apt-cache "${apt_options[@]}" showsrc minizip | grep -qxF "Version: $wanted"; then
    [ -n "$wanted" ] && echo "minizip $wanted is no longer in Debian $VERSION_CODENAME: taking $available" >&2
    wanted=$available
fi
if [ -n "$(unpacked "$wanted")" ]; then
    unpacked "$wanted"
    exit 0
fi

# Unpacked aside, then moved into place, so that an interrupted run leaves nothing half made.
# apt has checked each file against the archive's signed index; the uploader's own signature
# would need the debian-keyring package, so dpkg-source does not check it again.
work=$(mktemp -d "$cache/.fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get "${apt_options[@]}" source --download-only "minizip=$wanted" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc >/dev/null)
rm -rf "${work:?}"/*.dsc "${work:?}"/*.tar.* "$cache/$wanted"
chmod 755 "$work"
mv "$work" "$cache/$wanted"
unpacked "$wanted"
