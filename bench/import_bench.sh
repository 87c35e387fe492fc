#!/usr/bin/env bash
# Times morvane-import making CIM10.TXT from ATIH's two real releases (the CIM-10 FR release file
# and the CCAM workbook) side by side with two peers: the cost of reading the workbook at all,
# inflating it (`unzip -p`) and parsing its XML with expat's own tool (`xmlwf`, on the parts the
# import reads), and what a coder would do instead, LibreOffice's headless conversion of the
# workbook alone to CSV, which still leaves the CSV to sort out by hand. Each file's import alone
# is timed too, and every command's peak memory is measured in every round. Then the import
# runs once on workbooks of a few kilobytes that inflate far past their size, which the script
# makes itself (bench/make_expanding_workbooks.py), with their peak memory and what it said.
# The goals are an import of the workbook within 1.25 times unzip -p and xmlwf together, at most
# a tenth of the conversion's time, at most 32 MB of memory on the real kit and 64 MB on any
# workbook; they are reported, never enforced. Compare figures within one run: the rounds
# alternate the commands, so that a busy machine slows them all alike.
#
#   bench/import_bench.sh [-r ROUNDS] [-b BASELINE] [-m MB] [RELEASE_FILE [WORKBOOK]]
#
# -r ROUNDS     timed rounds (default 5); medians are shown
# -b BASELINE   also run this morvane-import, for instance one built before a change, beside the
#               other in the same rounds and on the same expanding workbooks
# -m MB         the address space each import may take on the expanding workbooks (default
#               6144), so that a reader that expands fails there instead of the machine
# RELEASE_FILE  LIBCIM10MULTI.TXT of ATIH's CIM-10 FR kit (default $MORVANE_BENCH_CIM)
# WORKBOOK      the CCAM descriptive à usage PMSI workbook (default $MORVANE_BENCH_CCAM)
# The repository holds neither: give the year's real files, as a coder downloads them.
# The program is $MORVANE_IMPORT, else build/release/import/morvane-import, built when absent
# (an existing one is timed as it is: rebuild it after a change).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=5
baseline=
cap_mb=6144
usage() { echo "usage: $0 [-r ROUNDS] [-b BASELINE] [-m MB] [RELEASE_FILE [WORKBOOK]]" >&2; exit 2; }
while getopts "r:b:m:h" option; do
    case $option in
        r) rounds=$OPTARG ;;
        b) baseline=$OPTARG ;;
        m) cap_mb=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 2 && $rounds =~ ^[1-9][0-9]*$ && $cap_mb =~ ^[1-9][0-9]*$ ]] || usage
if [[ -n $baseline ]]; then
    [[ -x $baseline ]] || { echo "$0: no program at $baseline" >&2; exit 2; }
    baseline=$(realpath "$baseline")
fi

release=${1:-${MORVANE_BENCH_CIM:-}}
workbook=${2:-${MORVANE_BENCH_CCAM:-}}
importer=${MORVANE_IMPORT:-$repo/build/release/import/morvane-import}
missing=no
for file in "$release" "$workbook"; do
    if [[ -z $file || ! -f $file || ! -r $file ]]; then
        echo "$0: missing input file: ${file:-(none given)}" >&2
        missing=yes
    fi
done
if [[ $missing == yes ]]; then
    echo "Give the CIM-10 FR release file (LIBCIM10MULTI.TXT) and the CCAM workbook (.xlsx) as" \
        "arguments, or in MORVANE_BENCH_CIM and MORVANE_BENCH_CCAM." >&2
    exit 2
fi
release=$(realpath "$release") workbook=$(realpath "$workbook")

# Another apt-get may hold the package lock for a while: try again before giving up.
source "$repo/scripts/packages.sh"
for attempt in 1 2 3 4 5 6; do
    bash "$repo/scripts/install-packages.sh" "${BENCH_PACKAGES[@]}" && break
    [[ $attempt -eq 6 ]] && { echo "$0: could not install ${BENCH_PACKAGES[*]}" >&2; exit 2; }
    sleep 20
done
soffice=$(command -v soffice) || { echo "$0: soffice is missing after installing libreoffice-calc-nogui" >&2; exit 2; }
xmlwf=$(command -v xmlwf) || { echo "$0: xmlwf is missing after installing expat" >&2; exit 2; }

if [[ -z ${MORVANE_IMPORT:-} && ! -x $importer ]]; then
    echo "Building morvane-import (release)..."
    bash "$repo/scripts/install-packages.sh" "${BUILD_PACKAGES[@]}" || exit 2
    log=${TMPDIR:-/tmp}/morvane-import-bench-build.log
    if ! (cd "$repo" && cmake --preset release && cmake --build --preset release -j"$(nproc)" --target morvane-import) >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "$0: the build failed (whole log: $log)" >&2
        exit 2
    fi
fi
[[ -x $importer ]] || { echo "$0: no program at $importer" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-import-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
profile=$work/libreoffice-profile
mkdir -p "$work/csv" "$work/out" "$work/parts" "$work/expanding"

# The XML parts the import reads, for xmlwf: the sheet list, the relationships, the shared
# strings and the sheets.
unzip -q -o "$workbook" 'xl/workbook.xml' 'xl/_rels/workbook.xml.rels' 'xl/sharedStrings.xml' \
    'xl/worksheets/*.xml' -d "$work/parts" || { echo "$0: unzip could not extract $workbook" >&2; exit 2; }
mapfile -t parts < <(find "$work/parts" -type f | sort)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }

# The command lines; every one runs under GNU time, which costs about a millisecond, for its
# peak RSS.
declare -A names=([all]="morvane-import, both files" [cim]="morvane-import, CIM-10 alone"
    [ccam]="morvane-import, CCAM alone" [convert]="soffice --convert-to csv"
    [inflate]="unzip -p (the workbook)" [parse]="xmlwf (its XML parts)"
    [old_all]="baseline, both files" [old_ccam]="baseline, CCAM alone")
declare -A outputs=([all]=$work/out/all.TXT [cim]=$work/out/cim.TXT [ccam]=$work/out/ccam.TXT
    [old_all]=$work/out/old_all.TXT [old_ccam]=$work/out/old_ccam.TXT)
command_of() { # kind
    case $1 in
        all) command=("$importer" -o "${outputs[all]}" -t bench "$release" "$workbook") ;;
        cim) command=("$importer" -o "${outputs[cim]}" -t bench "$release") ;;
        ccam) command=("$importer" -o "${outputs[ccam]}" -t bench "$workbook") ;;
        old_all) command=("$baseline" -o "${outputs[old_all]}" -t bench "$release" "$workbook") ;;
        old_ccam) command=("$baseline" -o "${outputs[old_ccam]}" -t bench "$workbook") ;;
        convert) command=("$soffice" "-env:UserInstallation=file://$profile" --headless
            --convert-to csv --outdir "$work/csv" "$workbook") ;;
        inflate) command=(unzip -p "$workbook") ;;
        parse) command=("$xmlwf" "${parts[@]}") ;;
    esac
}
csv=$work/csv/$(basename "${workbook%.*}").csv

# Runs one command once; appends its wall seconds, processor seconds (user and system) and peak
# RSS (KB) to $work/<kind>.times, .cpu and .rss, and keeps what it printed (soffice's messages
# too, out of the table) in $work/<kind>.log; what unzip -p inflates goes to /dev/null, as
# writing it anywhere would cost more than inflating it. Returns its exit status.
run() { # kind
    local kind=$1 start end status
    command_of "$kind"
    [[ $kind == convert ]] && rm -f "$csv"
    [[ -n ${outputs[$kind]:-} ]] && rm -f "${outputs[$kind]}"
    start=$EPOCHREALTIME
    if [[ $kind == inflate ]]; then
        /usr/bin/time -v -o "$work/$kind.time" "${command[@]}" >/dev/null 2>"$work/$kind.log"
    else
        /usr/bin/time -v -o "$work/$kind.time" "${command[@]}" >"$work/$kind.log" 2>&1
    fi
    status=$?
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }' >>"$work/$kind.times"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$kind.time" >>"$work/$kind.rss"
    awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f\n", s }' "$work/$kind.time" >>"$work/$kind.cpu"
    return $status
}

# Checks an import's run: exit 0, one line on stderr, an output that begins with the version
# given and has as many lines as the summary says. Sets summary and lines; explains a failure.
check_import() { # kind status
    local kind=$1 status=$2 log=$work/$1.log output=${outputs[$1]} written diagnoses acts
    if [[ $status -ne 0 || $(wc -l <"$log") -ne 1 ]]; then
        echo "$0: ${names[$kind]} failed (exit $status) or did not print exactly one line:" >&2
        cat "$log" >&2
        return 1
    fi
    summary=$(<"$log")
    # "écrit : 42480 diagnostics et 8469 actes ;": what was written comes before the first ";".
    written=$(sed -n 's/.*écrit : \([^;]*\).*/\1/p' "$log")
    diagnoses=$(grep -o '[0-9]* diagnostic' <<<"$written" | grep -o '^[0-9]*')
    acts=$(grep -o '[0-9]* acte' <<<"$written" | grep -o '^[0-9]*')
    diagnoses=${diagnoses:-0} acts=${acts:-0}
    # Lines end in CR LF, so wc -l counts every line of the file.
    lines=$(wc -l <"$output")
    if [[ -z $written || $(head -n 1 "$output") != $'bench\r' || $lines -ne $((2 + diagnoses + acts)) ]]; then
        echo "$0: ${names[$kind]}: $output has $lines lines, the summary says $diagnoses diagnoses and" \
            "$acts acts (2 more lines expected), or its first line is not \"bench\":" >&2
        echo "  $summary" >&2
        return 1
    fi
}

fail_conversion() {
    echo "$0: LibreOffice's conversion failed; what it printed:" >&2
    cat "$work/convert.log" >&2
    exit 2
}

# The kinds timed in each round; a baseline adds its own two imports.
imports=(all cim ccam)
[[ -n $baseline ]] && imports+=(old_all old_ccam)
kinds=("${imports[@]}" convert inflate parse)

# One untimed run of each: LibreOffice makes its profile on its first start, the imports read
# their files into the page cache, and each import's output is checked and kept to compare the
# timed rounds' outputs with.
echo "Warming up (untimed): LibreOffice's first start makes its profile in $profile..."
run convert && [[ -s $csv ]] || fail_conversion
declare -A counts summaries
for kind in "${imports[@]}"; do
    run "$kind"
    check_import "$kind" $? || exit 2
    counts[$kind]=$lines summaries[$kind]=$summary
    cp "${outputs[$kind]}" "$work/out/$kind.first"
done
for kind in inflate parse; do
    run "$kind" || { echo "$0: ${names[$kind]} failed:" >&2; cat "$work/$kind.log" >&2; exit 2; }
done
for kind in "${kinds[@]}"; do rm -f "$work/$kind.times" "$work/$kind.cpu" "$work/$kind.rss"; done

echo "Timing $rounds rounds..."
order=("${kinds[@]}")
for ((round = 1; round <= rounds; round++)); do
    for kind in "${order[@]}"; do
        if [[ $kind == convert ]]; then
            run convert && [[ -s $csv ]] || fail_conversion
        elif [[ $kind == inflate || $kind == parse ]]; then
            run "$kind" || { echo "$0: ${names[$kind]}, round $round, failed" >&2; exit 2; }
        else
            run "$kind"
            status=$?
            if [[ $status -ne 0 ]] || ! cmp -s "${outputs[$kind]}" "$work/out/$kind.first"; then
                echo "$0: ${names[$kind]}, round $round: exit $status, or an output unlike the first run's:" >&2
                cat "$work/$kind.log" >&2
                exit 2
            fi
        fi
    done
    # The next round runs them in the other order.
    for ((i = 0, j = ${#order[@]} - 1; i < j; i++, j--)); do
        kind=${order[i]} order[i]=${order[j]} order[j]=$kind
    done
done
echo

declare -A times cpu peak_median peak_max
for kind in "${kinds[@]}"; do
    times[$kind]=$(median <"$work/$kind.times")
    cpu[$kind]=$(median <"$work/$kind.cpu")
    peak_median[$kind]=$(median <"$work/$kind.rss")
    peak_max[$kind]=$(largest <"$work/$kind.rss")
done
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { if (b >= 1e6) printf "%.1f MB", b / 1e6; else printf "%d bytes", b }'; }
reading=$(awk -v a="${times[inflate]}" -v b="${times[parse]}" 'BEGIN { printf "%.6f", a + b }')

lo_version=$("$soffice" "-env:UserInstallation=file://$profile" --version 2>/dev/null | head -n 1)
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg); ${lo_version:-LibreOffice}; $("$xmlwf" -v 2>&1 | head -n 1)"
echo "Inputs: $release ($(size "$release")), $workbook ($(size "$workbook"))"
echo "Program: $importer${baseline:+; baseline: $baseline}"
echo "Median wall time of $rounds rounds, each running the ${#kinds[@]} commands in turn (the order"
echo "reversed every other round), after one untimed run of each: LibreOffice's first start makes its"
echo "profile, so the figures compare steady states, its profile already made and the files in the"
echo "page cache. Ratios = the command's time / LibreOffice's conversion of the workbook alone, and /"
echo "reading the workbook at all: unzip -p's and xmlwf's medians added (${reading} s). Processor time"
echo "(user and system, median) and peak RSS (the median and the largest of the rounds) from"
echo "/usr/bin/time -v; for soffice, its processes together and its largest process."
echo "The plain CSV conversion writes the workbook's first sheet only, but loads the whole workbook."
echo
printf '  %-30s %9s %9s %9s %7s %12s %12s\n' command "median s" "/ soffice" "/ reading" "CPU s" \
    "med. peak MB" "max peak MB"
for kind in "${kinds[@]}"; do
    printf '  %-30s %9.3f %9s %9s %7.2f %12s %12s\n' "${names[$kind]}" "${times[$kind]}" \
        "$(ratio "${times[$kind]}" "${times[convert]}")" "$(ratio "${times[$kind]}" "$reading")" \
        "${cpu[$kind]}" "$(mb "${peak_median[$kind]}")" "$(mb "${peak_max[$kind]}")"
done
echo
whole_ratio=$(ratio "${times[all]}" "${times[convert]}")
reading_ratio=$(ratio "${times[ccam]}" "$reading")
whole_peak=$(mb "${peak_max[all]}")
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal) ? "met" : "missed" }'; }
echo "Goals: the workbook's import / reading it at all $reading_ratio (at most 1.25:" \
    "$(verdict "$reading_ratio" 1.25)); import / conversion $whole_ratio (at most 0.1:" \
    "$(verdict "$whole_ratio" 0.1)); import's peak memory on the kit $whole_peak MB (at most 32 MB:" \
    "$(verdict "$whole_peak" 32))."
echo
echo "Outputs, the same in every round: ${counts[all]} lines (both files), ${counts[cim]} (CIM-10 alone)," \
    "${counts[ccam]} (CCAM alone); LibreOffice's CSV: $(wc -l <"$csv") lines, $(size "$csv")."
echo "The import's summary: ${summaries[all]}"
if [[ -n $baseline ]]; then
    for kind in all ccam; do
        if cmp -s "$work/out/$kind.first" "$work/out/old_$kind.first"; then same=same; else same=DIFFERENT; fi
        echo "Baseline's output, ${names[$kind]#morvane-import, }: $same bytes as the program's."
    done
fi

# The expanding workbooks: each import runs once, under an address-space cap so that a reader
# that expands stops there with its own message (or is killed) instead of taking the machine.
echo
echo "Making the expanding workbooks..."
/usr/bin/python3 "$repo/bench/make_expanding_workbooks.py" "$work/expanding" || exit 2
inflated() { unzip -l "$1" | awk 'END { printf "%.0f MB", $1 / 1e6 }'; }
# Runs one import on one workbook; sets seconds, peak (MB) and said (its exit and first line).
run_expanding() { # program workbook
    local start end status
    start=$EPOCHREALTIME
    /usr/bin/time -v -o "$work/expanding.time" bash -c 'ulimit -v "$1"; shift; exec "$@"' _ \
        $((cap_mb * 1024)) "$1" -o "$work/out/expanding.TXT" -t bench "$2" >"$work/expanding.log" 2>&1
    status=$?
    end=$EPOCHREALTIME
    seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
    peak=$(mb "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/expanding.time")")
    # What it said, without the file's name that begins it.
    said="exit $status: $(grep -v '^Command' "$work/expanding.log" | head -n 1 |
        sed -E 's/^morvane-import: //; s/^[^ ]+ : //; s/^[^ ]+ (écrit :)/\1/')"
}
echo "Each import once, under a cap of $cap_mb MB of address space (ulimit -v); peak RSS from"
echo "/usr/bin/time -v; the exit status and what it said, after the file's name."
printf '  %-42s %9s %9s %-8s %7s %8s  %s\n' workbook zip inflated program s "peak MB" said
for file in "$work"/expanding/*.xlsx; do
    programs=(program)
    [[ -n $baseline ]] && programs+=(baseline)
    for which in "${programs[@]}"; do
        if [[ $which == program ]]; then run_expanding "$importer" "$file"; else run_expanding "$baseline" "$file"; fi
        printf '  %-42s %9s %9s %-8s %7s %8s  %s\n' "$(basename "$file")" "$(size "$file")" \
            "$(inflated "$file")" "$which" "$seconds" "$peak" "$said"
    done
done
