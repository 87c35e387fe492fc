#!/usr/bin/env bash
# The code's fiche, side by side with its peers in one run:
# - morvane-import on the three files (the release file, the CCAM workbook and a full-size
#   ClaML that bench/make_claml.py makes, as the XML and as its zip) beside the import of the
#   two files alone plus expat's own tool parsing the ClaML's XML (xmlwf), with each command's
#   peak memory; then the import with each file of make_claml.py --hostile as its ClaML, with
#   its peak memory and what it said;
# - morvane-find --fiche on a few codes beside morvane-find --version, the program's start
#   alone, and the open and lookup inside the process (fiche_bench --lookup);
# - the window's box: from the click on an entry to the box painted, the fiche's box beside
#   today's plain box (window_bench --box, offscreen).
# The rounds alternate the commands, so that a busy machine slows them all alike; medians are
# shown. The goals (the import within 1.25 times its peers' sum and 64 MB, a lookup within
# 5 ms, the box within 50 ms) are printed, never enforced.
#
#   bench/fiche_bench.sh [-r ROUNDS] [-n RUNS] [RELEASE_FILE [WORKBOOK]]
#
# -r ROUNDS     timed rounds of the imports (default 5)
# -n RUNS       runs of each morvane-find in each round, lookups and clicks in all (default 20)
# RELEASE_FILE  LIBCIM10MULTI.TXT of ATIH's CIM-10 FR kit (default $MORVANE_BENCH_CIM)
# WORKBOOK      the CCAM descriptive à usage PMSI workbook (default $MORVANE_BENCH_CCAM)
# The codes looked up are $MORVANE_BENCH_CODES (default: K70.3, a diagnosis whose chapter and
# groups give it notes; E10.1, which takes its fourth character from a modifier; HHFA016, an
# act; A00, a heading that may not be coded). The programs are those of build/release (a
# Release build with the window), or $MORVANE_BUILD.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=5
runs=20
usage() { echo "usage: $0 [-r ROUNDS] [-n RUNS] [RELEASE_FILE [WORKBOOK]]" >&2; exit 2; }
while getopts "r:n:h" option; do
    case $option in
        r) rounds=$OPTARG ;;
        n) runs=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 2 && $rounds =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || usage

release=${1:-${MORVANE_BENCH_CIM:-}}
workbook=${2:-${MORVANE_BENCH_CCAM:-}}
for file in "$release" "$workbook"; do
    [[ -n $file && -f $file && -r $file ]] || {
        echo "$0: give the CIM-10 FR release file (LIBCIM10MULTI.TXT) and the CCAM workbook" \
            "(.xlsx), or set MORVANE_BENCH_CIM and MORVANE_BENCH_CCAM" >&2
        exit 2
    }
done
read -r -a codes <<<"${MORVANE_BENCH_CODES:-K70.3 E10.1 HHFA016 A00}"
build=${MORVANE_BUILD:-$repo/build/release}
importer=$build/import/morvane-import finder=$build/cli/morvane-find
lookup=$build/bench/fiche_bench window=$build/bench/window_bench
for program in "$importer" "$finder" "$lookup" "$window"; do
    [[ -x $program ]] || {
        echo "$0: no program at $program: build $build (Release, with the window)" >&2
        exit 2
    }
done
xmlwf=$(command -v xmlwf) || { echo "$0: xmlwf is missing (Debian's package expat)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-fiche-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hostile" "$work/three" "$work/zip" "$work/two" "$work/hostile-out"
/usr/bin/python3 "$repo/bench/make_claml.py" "$release" "$work/claml.xml" "$work/claml.zip" \
    >/dev/null || exit 2
/usr/bin/python3 "$repo/bench/make_claml.py" --hostile "$work/hostile" >/dev/null || exit 2

median() { # [FORMAT]
    sort -g | awk -v f="${1:-%.3f}\n" '{ v[NR] = $1 }
        END { printf f, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A names=([three]="import, three files" [zip]="import, the ClaML zipped"
    [two]="import, without the ClaML" [parse]="xmlwf, the ClaML's XML")
command_of() { # kind
    case $1 in
        three) command=("$importer" -o "$work/three/CIM10.TXT" -t bench "$release" "$workbook"
            "$work/claml.xml") ;;
        zip) command=("$importer" -o "$work/zip/CIM10.TXT" -t bench "$work/claml.zip" "$workbook"
            "$release") ;;
        two) command=("$importer" -o "$work/two/CIM10.TXT" -t bench "$release" "$workbook") ;;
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

echo "Processor: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
    "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ClaML made by make_claml.py: $(stat -c %s "$work/claml.xml") bytes of XML," \
    "$(stat -c %s "$work/claml.zip") zipped"
echo
echo "The import ($rounds rounds)"
for ((round = 1; round <= rounds; ++round)); do
    for kind in three two parse zip; do
        run "$kind"
    done
done
printf '%-28s %10s %16s\n' command "median s" "median RSS KB"
for kind in three zip two parse; do
    printf '%-28s %10s %16s\n' "${names[$kind]}" "$(median <"$work/$kind.times")" \
        "$(median %.0f <"$work/$kind.rss")"
done
three=$(median <"$work/three.times") two=$(median <"$work/two.times")
parse=$(median <"$work/parse.times") rss=$(median %.0f <"$work/three.rss")
awk -v t="$three" -v w="$two" -v p="$parse" 'BEGIN {
    printf "three files / (without the ClaML + xmlwf): %.3f / (%.3f + %.3f)", t, w, p
    printf " = %.2fx (goal: at most 1.25x)\n", t / (w + p) }'
awk -v k="$rss" 'BEGIN {
    printf "three files, peak RSS: %.1f MB (goal: at most 64 MB)\n", k * 1024 / 1e6 }'
echo "What it said: $(sed "s|$work/||g" "$work/three.log" | paste -sd '|' | sed 's/|/ | /g')"

echo
printf '%-30s %10s  %s\n' "import with this ClaML" "RSS KB" "what morvane-import said"
for file in "$work"/hostile/*; do
    /usr/bin/time -f "%M" -o "$work/hostile-out.time" "$importer" -o "$work/hostile-out/CIM10.TXT" \
        -t bench "$release" "$workbook" "$file" >"$work/hostile-out.log" 2>&1
    status=$?
    printf '%-30s %10s  %s (status %d)\n' "$(basename "$file")" \
        "$(tail -n 1 "$work/hostile-out.time")" \
        "$(sed -E "s|$work/||g; s/^morvane-import: //" "$work/hostile-out.log" | tail -n 1)" \
        "$status"
    rm -f "$work/hostile-out/"*
done

reference=$work/three/CIM10.TXT
echo
echo "morvane-find --fiche against --version ($rounds rounds of $runs runs each), on the" \
    "store of the three files' import"
# One command's wall milliseconds over the runs of a round, appended to $work/find-<kind>.
time_find() { # kind command...
    local kind=$1 start end i
    shift
    for ((i = 0; i < runs; ++i)); do
        start=$EPOCHREALTIME
        "$@" >/dev/null 2>"$work/find.log" || {
            echo "$0: $* failed:" >&2
            cat "$work/find.log" >&2
            exit 1
        }
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }' \
            >>"$work/find-$kind"
    done
}
for ((round = 1; round <= rounds; ++round)); do
    time_find version "$finder" --version
    for code in "${codes[@]}"; do
        time_find "$code" "$finder" --fiche -f "$reference" "$code"
    done
done
version=$(median <"$work/find-version")
printf '%-28s %8s %12s %10s\n' command lines "median ms" "minus start"
printf '%-28s %8s %12s %10s\n' "morvane-find --version" "$("$finder" --version | wc -l)" \
    "$version" -
for code in "${codes[@]}"; do
    fiche=$(median <"$work/find-$code")
    printf '%-28s %8s %12s %10s\n' "morvane-find --fiche $code" \
        "$("$finder" --fiche -f "$reference" "$code" | wc -l)" "$fiche" \
        "$(awk -v f="$fiche" -v v="$version" 'BEGIN { printf "%.3f", f - v }')"
done
/usr/bin/time -f "%M" -o "$work/find.time" "$finder" --fiche -f "$reference" "${codes[@]}" \
    >/dev/null 2>&1
echo "morvane-find --fiche ${codes[*]}, peak RSS: $(cat "$work/find.time") KB"

echo
echo "In the process, as a viewer opens the store at each click: the open (the reference file" \
    "hashed) and the lookup, $((rounds * runs)) runs (goal: the lookup within 5 ms)"
"$lookup" --lookup $((rounds * runs)) "$reference" "${codes[@]}" || exit 1

echo
# The offscreen platform's warnings about window hints say nothing here.
"$window" --box "$((rounds * runs))" "$reference" "${codes[@]}" \
    2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2) || exit 1
