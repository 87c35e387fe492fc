#!/usr/bin/env bash
# Checks the desktop integration files of packaging/ with each ecosystem's own validator.
#
#   bash packaging/check-text-files.sh VERSION OUTPUT_DIRECTORY
#
# Fills the .in files with VERSION (for @PROJECT_VERSION@) into OUTPUT_DIRECTORY, then runs
# desktop-file-validate on the desktop entry, appstreamcli validate --no-net on the metainfo
# (alone, and in a tree laid out as installed, beside the desktop entry), and man, groff and,
# when installed, mandoc on the manual pages. Any error or warning fails; prints what failed
# and exits 1. Exits 2 on a usage error or a missing tool.
#
# Tools (Debian packages): desktop-file-validate (desktop-file-utils), appstreamcli (appstream),
# man (man-db), groff (groff-base); mandoc (mandoc) is used when present.
set -uo pipefail

if [[ $# -ne 2 || -z $1 || -z $2 ]]; then
    echo "usage: $0 VERSION OUTPUT_DIRECTORY" >&2
    exit 2
fi
version=$1
out=$2
if [[ ! $version =~ ^[0-9A-Za-z.+~-]+$ ]]; then
    echo "$0: unexpected characters in version '$version'" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
app_id=fr.morvane.Morvane

missing=()
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db \
    groff:groff-base; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (Debian package ${tool#*:})")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    printf '%s: missing tool: %s\n' "$0" "${missing[@]}" >&2
    exit 2
fi

mkdir -p "$out" || exit 2
failures=()
fail() {
    failures+=("$1")
    echo "FAIL: $1"
    [[ -n ${2-} ]] && printf '%s\n' "$2" | sed 's/^/    /'
}

# The .in files, filled. No other placeholder may be left.
fill() {
    local source=$1 target=$2
    sed "s/@PROJECT_VERSION@/$version/g" "$source" >"$target" || { fail "filling $source"; return; }
    if grep -n '@[A-Za-z_]*@' "$target" >/dev/null; then
        fail "placeholder left in $target" "$(grep -n '@[A-Za-z_]*@' "$target")"
    fi
}
metainfo="$out/$app_id.metainfo.xml"
fill "$here/$app_id.metainfo.xml.in" "$metainfo"
pages=()
for page in "$here"/man/*.1.in; do
    target="$out/$(basename "$page" .in)"
    fill "$page" "$target"
    pages+=("$target")
done

# Desktop entry: desktop-file-validate prints nothing when it has nothing to say, hints included.
desktop="$here/$app_id.desktop"
said=$(desktop-file-validate "$desktop" 2>&1)
status=$?
[[ $status -eq 0 && -z $said ]] || fail "desktop-file-validate $desktop (exit $status)" "$said"

# AppStream: exit 0 and no E: or W: line. AppStream 1.0 and later warn url-homepage-missing, and
# Morvane has no homepage to name: that one tag is lowered to an info, where this appstreamcli
# knows it (0.16 does not check it, and refuses to override a tag it does not know).
overrides=()
said=$(appstreamcli validate --no-net --override=url-homepage-missing=info "$metainfo" 2>&1)
[[ $said == *"'url-homepage-missing' is not recognized"* ]] ||
    overrides=(--override=url-homepage-missing=info)
appstream_check() {
    local what=$1 said status
    shift
    said=$("$@" 2>&1)
    status=$?
    if [[ $status -ne 0 ]] || grep -qE '^[[:space:]]*[EW]: ' <<<"$said"; then
        fail "$what (exit $status)" "$said"
    fi
}
appstream_check "appstreamcli validate --no-net ${overrides[*]} $metainfo" \
    appstreamcli validate --no-net "${overrides[@]}" "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in $metainfo"

tree="$out/tree"
rm -rf "$tree"
mkdir -p "$tree/usr/share/metainfo" "$tree/usr/share/applications"
cp "$metainfo" "$tree/usr/share/metainfo/"
cp "$desktop" "$tree/usr/share/applications/"
appstream_check "appstreamcli validate-tree --no-net ${overrides[*]} $tree" \
    appstreamcli validate-tree --no-net "${overrides[@]}" "$tree"

# Manual pages: nothing on the error stream of man, groff or mandoc.
for page in "${pages[@]}"; do
    grep -q "^\.TH .*\"Morvane $version\"" "$page" || fail "no version $version in the .TH line of $page"
    said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    status=$?
    [[ $status -eq 0 && -z $said ]] || fail "man --warnings -l $page (exit $status)" "$said"
    said=$(groff -man -ww -z -K utf8 "$page" 2>&1)
    status=$?
    [[ $status -eq 0 && -z $said ]] || fail "groff -man -ww -z -K utf8 $page (exit $status)" "$said"
    if command -v mandoc >/dev/null; then
        said=$(mandoc -Tlint "$page" 2>&1)
        status=$?
        [[ $status -eq 0 && -z $said ]] || fail "mandoc -Tlint $page (exit $status)" "$said"
    fi
done
command -v mandoc >/dev/null || echo "note: mandoc is not installed; mandoc -Tlint was skipped"

if [[ ${#failures[@]} -gt 0 ]]; then
    echo "check-text-files: ${#failures[@]} problem(s)"
    exit 1
fi
echo "check-text-files: desktop entry, metainfo and ${#pages[@]} manual pages are clean"
