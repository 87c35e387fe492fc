#!/usr/bin/env bash
# Times the ClaML's reading into the fiche's classification (claml_read, on the XML and on its
# zip) side by side with expat's own tool parsing the same XML (xmlwf), on a full-size ClaML
# that bench/make_claml.py makes from a release file's codes and labels; the rounds alternate
# the commands, and each one's peak memory is measured. Then claml_read runs once on the files
# that make_claml.py --hostile makes, with its peak memory and what it said. Figures are
# reported, never enforced.
#
#   bench/claml_bench.sh [-r ROUNDS] [RELEASE_FILE]
#
# -r ROUNDS     timed rounds (default 5); medians are shown
# RELEASE_FILE  LIBCIM10MULTI.TXT of ATIH's CIM-10 FR kit (default $MORVANE_BENCH_CIM)
# The program is $MORVANE_CLAML_READ, else build/release/bench/claml_read.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=5
usage() { echo "usage: $0 [-r ROUNDS] [RELEASE_FILE]" >&2; exit 2; }
while getopts "r:h" option; do
    case $option in
        r) rounds=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 1 && $rounds =~ ^[1-9][0-9]*$ ]] || usage

release=${1:-${MORVANE_BENCH_CIM:-}}
[[ -n $release && -r $release ]] || {
    echo "$0: give the CIM-10 FR release file (LIBCIM10MULTI.TXT), or set MORVANE_BENCH_CIM" >&2
    exit 2
}
reader=${MORVANE_CLAML_READ:-$repo/build/release/bench/claml_read}
[[ -x $reader ]] || {
    echo "$0: no program at $reader: build the target claml_read, or set MORVANE_CLAML_READ" >&2
    exit 2
}
xmlwf=$(command -v xmlwf) || { echo "$0: xmlwf is missing (Debian's package expat)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-claml-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hostile"
/usr/bin/python3 "$repo/bench/make_claml.py" "$release" "$work/claml.xml" "$work/claml.zip" || exit 2
/usr/bin/python3 "$repo/bench/make_claml.py" --hostile "$work/hostile" || exit 2

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A names=([xml]="claml_read, the XML" [zip]="claml_read, its zip" [parse]="xmlwf, the XML")
command_of() { # kind
    case $1 in
        xml) command=("$reader" "$work/claml.xml") ;;
        zip) command=("$reader" "$work/claml.zip") ;;
        parse) command=("$xmlwf" "$work/claml.xml") ;;
    esac
}
# GNU time's seconds have two decimals: the wall time is the shell's, to the microsecond.
run() { # kind
    local start end
    command_of "$1"
    start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/$1.time" "${command[@]}" >"$work/$1.log" 2>&1 || {
        echo "$0: ${names[$1]} failed:" >&2
        cat "$work/$1.log" >&2
        exit 1
    }
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }' >>"$work/$1.times"
    cat "$work/$1.time" >>"$work/$1.rss"
}

echo "Processor: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "ClaML: $(stat -c %s "$work/claml.xml") bytes of XML, $(stat -c %s "$work/claml.zip") zipped"
for ((round = 1; round <= rounds; ++round)); do
    for kind in xml zip parse; do
        run "$kind"
    done
done
echo "Read: $(cat "$work/xml.log")"
printf '%-24s %12s %14s\n' command "median s" "median RSS KB"
for kind in xml zip parse; do
    printf '%-24s %12s %14s\n' "${names[$kind]}" "$(median <"$work/$kind.times")" \
        "$(median <"$work/$kind.rss")"
done

echo
printf '%-26s %10s  %s\n' "hostile or near-bound file" "RSS KB" "what claml_read said"
for file in "$work"/hostile/*; do
    /usr/bin/time -f "%M" -o "$work/hostile.time" "$reader" "$file" >"$work/hostile.log" 2>&1
    printf '%-26s %10s  %s\n' "$(basename "$file")" "$(cat "$work/hostile.time" | tail -n 1)" \
        "$(sed "s|$work/hostile/||" "$work/hostile.log")"
done
