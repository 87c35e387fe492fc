#!/usr/bin/env bash
# Checks the Debian package: its control fields, its contents (the installed tree's files, owned
# by root, with their modes) and what lintian says of it. Any lintian error fails; its warnings
# are printed for the record.
#
#   bash tests/install/check-package.sh PACKAGE.deb VERSION
set -uo pipefail
deb=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
    echo "FAIL: $1"
    [ -n "${2-}" ] && printf '%s\n' "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

[ "$(basename "$deb")" = "morvane_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ $(field Maintainer) == *" <"*@*">" ]] || fail "Maintainer: $(field Maintainer)"
[ -z "$(field Homepage)" ] || fail "a Homepage that does not exist: $(field Homepage)"
# dpkg-shlibdeps found the libraries the programs link, morvane-import's zip and XML readers
# too (zlib comes with libminizip1, as morvane-import never calls it itself). Debian 13 and
# Ubuntu 24.04 name some of them with a t64 ending.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libminizip1 libexpat1; do
    [[ $depends =~ (^|, )${library//+/\\+}(t64)?( |,|$) ]] || fail "Depends lacks $library" "$depends"
done
# SQLite, the fiche's store, once the programs link it.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
needed=$(objdump -p "$unpacked"/usr/bin/* 2>/dev/null)
if grep -Eq '^ +NEEDED +libsqlite3[.]so' <<<"$needed"; then
    [[ $depends =~ (^|, )libsqlite3-0(t64)?( |,|$) ]] || fail "Depends lacks libsqlite3-0" "$depends"
fi
rm -rf "$unpacked"
description=$(field Description)
[[ $(head -n1 <<<"$description") == "recherche des codes CIM-10 et CDAM par mots-clés" ]] ||
    fail "short description" "$description"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description" "$description"

# Contents: the files of the installed tree, every one root's, no directory writable by others.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | LC_ALL=C sort)
expected=$(LC_ALL=C sort "$here/installed-files.txt")
[ "$files" = "$expected" ] || fail "package contents" "$(diff <(echo "$expected") <(echo "$files"))"
owners=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$owners" ] || fail "files not owned by root" "$owners"
modes=$(awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x")' <<<"$listing")
[ -z "$modes" ] || fail "unexpected modes" "$modes"
[ -n "$(dpkg-deb -I "$deb" md5sums 2>/dev/null)" ] || fail "no md5sums"

said=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1)
status=$?
echo "lintian:"
printf '%s\n' "${said:-(nothing)}" | sed 's/^/    /'
[ $status -eq 0 ] || fail "lintian found errors"

[ $failures -eq 0 ] && echo "package: all checks passed"
exit $((failures > 0))
