#!/usr/bin/env bash
# Builds reference files of a gigabyte and more outside the repository, runs `morvane-find -c`
# on each under /usr/bin/time, and prints wall time and peak memory beside a plain read of the
# same bytes (cat | wc -c). The files are removed at the end, also on failure.
#   a 1 GiB file without any CR: one single line, held whole
#   2^31 + 100 lone CRs then one data line: more empty lines than a 32-bit count holds
#   a 10 MiB label: kept whole in its entry
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${CLI_PACKAGES[@]}" time

# The command line alone, as the cli preset builds it (in build/cli unless told otherwise).
build=${MORVANE_BUILD_DIR:-$root/build/cli}
(cd "$root" && cmake --preset cli -B "$build" >/dev/null)
cmake --build "$build" --target morvane-find -j2 >/dev/null
find_program=$build/cli/morvane-find

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT

# One gigabyte without any line end: a single line.
{ yes "$(printf 'C K70\tcirrhose alcoolique ')" || true; } | tr -d '\n' | head -c $((1 << 30)) \
    >"$work/no-cr.txt"
{ head -c $(((1 << 31) + 100)) /dev/zero | tr '\0' '\r'; printf 'C K70\tfin\r\n'; } \
    >"$work/empty-lines.txt"
{ printf 'v1\r\nheading\r\nC K70\t'; head -c $((10 << 20)) /dev/zero | tr '\0' 'x';
  printf ' cirrhose\r\n'; } >"$work/long-label.txt"

# Runs a command under /usr/bin/time; prints "wall_seconds peak_rss_mib status".
measure() {
    local out=$work/time.txt status=0
    /usr/bin/time -v -o "$out" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
    local wall rss
    wall=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$out" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out")
    echo "$wall $((rss / 1024)) $status"
}

printf '%-18s %14s %-28s %6s %9s %9s %9s\n' file bytes "morvane-find -c" status "wall s" \
    "peak MiB" "wc wall s"
for entry in "no-cr.txt cirrhose" "empty-lines.txt fin" "long-label.txt cirrhose"; do
    read -r name word <<<"$entry"
    file=$work/$name
    # The plain read first, which also warms the page cache for both.
    read -r wc_wall _ _ < <(measure bash -c 'cat "$1" | wc -c' _ "$file")
    bytes=$(cat "$work/stdout.txt")
    read -r wall rss status < <(measure "$find_program" -c -f "$file" "$word")
    counts=$(tr '\n' ' ' <"$work/stdout.txt")
    [ -s "$work/stderr.txt" ] && counts="$counts$(tr '\n' ' ' <"$work/stderr.txt")"
    printf '%-18s %14s %-28s %6s %9s %9s %9s\n' "$name" "$bytes" "$counts" "$status" "$wall" \
        "$rss" "$wc_wall"
    rm -f "$file"
done
