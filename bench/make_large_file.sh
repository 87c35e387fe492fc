#!/usr/bin/env bash
# Builds a large reference file for the benchmarks: the two header lines of SOURCE, then its data
# lines repeated COPIES times. The result is never committed; bench/out/ is ignored by git.
#
#   bench/make_large_file.sh [-n COPIES] [-o OUTPUT] [SOURCE]
#
# SOURCE defaults to the bundled sample, data/CIM10.TXT (403 lines); give a full-size reference
# file for realistic sizes. COPIES defaults to 100 (about 2 MB from the sample, some hundreds of
# MB from a full-size file); OUTPUT to bench/out/CIM10_xCOPIES.TXT.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
copies=100
output=
usage() { echo "usage: $0 [-n COPIES] [-o OUTPUT] [SOURCE]" >&2; exit 2; }
while getopts "n:o:h" option; do
    case $option in
        n) copies=$OPTARG ;;
        o) output=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 1 ]] || usage
[[ $copies =~ ^[1-9][0-9]*$ ]] || { echo "$0: COPIES must be a positive whole number" >&2; exit 2; }

source_file=${1:-$repo/data/CIM10.TXT}
[[ -f $source_file ]] || { echo "$0: no source file $source_file" >&2; exit 2; }
output=${output:-$repo/bench/out/CIM10_x$copies.TXT}
mkdir -p "$(dirname "$output")"

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-large.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Lines are cut at LF here, which keeps each CR LF line end whole.
tail -n +3 "$source_file" >"$work/body"
# Without a final line end the last line of one copy would run into the first of the next.
if [[ -s $work/body && $(tail -c 1 "$work/body" | od -An -tx1 | tr -d ' ') != 0a ]]; then
    printf '\r\n' >>"$work/body"
fi

partial=$output.partial
head -n 2 "$source_file" >"$partial"
for ((i = 0; i < copies; i++)); do
    cat "$work/body"
done >>"$partial"
mv "$partial" "$output"

echo "$output: $(wc -l <"$output") lines, $(stat -c %s "$output") bytes ($copies copies of $source_file)"
