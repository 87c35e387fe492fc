#!/usr/bin/env bash
# Fetches a Debian source package, with apt's own verification of the archive's signature, and
# unpacks it once under build/debian-source/PACKAGE/VERSION; prints the unpacked folder. The
# Windows build compiles the libraries that Debian packages (minizip, expat, SQLite) from these,
# so that it carries the same code as the Linux build. The version is that of the Linux build's
# BINARY_PACKAGE when it is installed. apt runs with a private configuration in that folder:
# the machine's own is never touched.
#
#     bash scripts/debian-source.sh SOURCE_PACKAGE BINARY_PACKAGE
#     (scripts/test-windows.sh runs it, once WINDOWS_PACKAGES are installed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
package=$1
binary=$2
cache=$root/build/debian-source/$package

unpacked() {
    find -H "$cache/$1" -mindepth 1 -maxdepth 1 -type d -exec readlink -f {} + 2>/dev/null |
        head -n 1
}

# The version of the Linux build's package when it is installed, else the newest at hand.
wanted=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
if [ -z "$wanted" ]; then
    wanted=$(ls "$cache" 2>/dev/null | sort -V | tail -n 1 || true)
fi
if [ -n "$wanted" ] && [ -n "$(unpacked "$wanted")" ]; then
    unpacked "$wanted"
    exit 0
fi

# The source suites of the system's own release.
. /etc/os-release
if [ "${ID:-}" != debian ] || [ -z "${VERSION_CODENAME:-}" ]; then
    echo "$package's source is fetched from Debian's archive for a Debian release, not for" \
        "${PRETTY_NAME:-this system}: give the Windows build an unpacked $package source" \
        "package (see scripts/test-windows.sh)" >&2
    exit 1
fi
if ! command -v dpkg-source >/dev/null; then
    echo "unpacking $package's source needs dpkg-source: install dpkg-dev" >&2
    exit 1
fi
apt_dir=$root/build/debian-source/.apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian $VERSION_CODENAME main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $VERSION_CODENAME-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o APT::Sandbox::User=root -qq)
apt-get "${apt_options[@]}" update

# The wanted version when the archive still has it, else the newest that downloads (a mirror
# may lack the security suite's sources).
versions=$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -Vr)
if [ -z "$versions" ]; then
    echo "Debian $VERSION_CODENAME has no $package source package" >&2
    exit 1
fi
mkdir -p "$cache"
work=$(mktemp -d "$cache/.fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
taken=
for version in $(grep -xF "$wanted" <<<"$versions") $versions; do
    find "$work" -mindepth 1 -delete # what an attempt that failed half-way brought
    if (cd "$work" && apt-get "${apt_options[@]}" source --download-only "$package=$version") \
        >"$work/log" 2>&1; then
        taken=$version
        break
    fi
done
if [ -z "$taken" ]; then
    cat "$work/log" >&2
    exit 1
fi
if [ -n "$wanted" ] && [ "$taken" != "$wanted" ]; then
    echo "$package $wanted cannot be had from Debian $VERSION_CODENAME: taking $taken" >&2
fi

# Unpacked aside, then moved into place, so that an interrupted run leaves nothing half made.
# apt has checked each file against the archive's signed index; the uploader's own signature
# would need the debian-keyring package, so dpkg-source does not check it again.
(cd "$work" && dpkg-source --no-check -x "./${package}_${taken#*:}.dsc" >/dev/null)
rm -rf "${work:?}"/*.dsc "${work:?}"/*.tar.* "$work/log" "$cache/$taken"
chmod 755 "$work"
mv "$work" "$cache/$taken"
# The next run, wanting the same version, takes this one without asking the archive again.
if [ -n "$wanted" ] && [ "$taken" != "$wanted" ]; then
    ln -sfn "$taken" "$cache/$wanted"
fi
unpacked "$taken"
