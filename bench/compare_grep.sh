#!/usr/bin/env bash
# Times morvane-find side by side with grep and ripgrep pipelines that give the same lines, and
# with `cat` (reading the file with read() and nothing more) and `wc -l` as floors of one pass
# over the file, on the full-size reference file and on a copy of it a hundred times larger, for
# a selective query, for the worst one ("e") and for a CIM-10 code typed with its dot ("k70.3",
# which grep and rg look for as the regular expression k70\.?3); then morvane-find -a on the
# first two queries, its ratio taken to the plain search of the same words.
# Each command's system time is shown beside its wall time, and morvane-find's beside cat's: on
# some processors the kernel's copy from the page cache (rep movsb) is several times slower into
# a buffer a few bytes past a page's start than into an aligned one, so a read buffer that moves
# off its page boundary shows at once as system time far above cat's.
# Figures only: nothing here passes or fails on speed. Compare figures within one run, as a busy
# machine slows every tool at once.
#
#   bench/compare_grep.sh [-r RUNS] [-n COPIES] [-B] [-f FINDER] [-b BASELINE] [SOURCE]
#
# -r RUNS    timed runs of each command after one warm-up run (default 5); the median is shown
# -n COPIES  copies of SOURCE's data lines in the large file (default 100)
# -B         do not build morvane-find, use what is in build/release
# -f FINDER  time this morvane-find instead of build/release's (nothing is built)
# -b BASELINE  also time this morvane-find, for instance one built before a change, beside the
#            other in the same runs
# SOURCE     the reference file to time on; default the bundled sample, data/CIM10.TXT, which is
#            small: give a full-size file for figures worth comparing
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
copies=100
build=yes
finder=$repo/build/release/cli/morvane-find
baseline=
usage() { echo "usage: $0 [-r RUNS] [-n COPIES] [-B] [-f FINDER] [-b BASELINE] [SOURCE]" >&2; exit 2; }
while getopts "r:n:Bf:b:h" option; do
    case $option in
        r) runs=$OPTARG ;;
        n) copies=$OPTARG ;;
        B) build=no ;;
        f) finder=$(realpath -e "$OPTARG") || usage; build=no ;;
        b) baseline=$(realpath -e "$OPTARG") || usage ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 1 ]] || usage
[[ $runs =~ ^[1-9][0-9]*$ && $copies =~ ^[1-9][0-9]*$ ]] || usage

source_file=$(realpath -e "${1:-$repo/data/CIM10.TXT}" 2>/dev/null) || {
    echo "$0: no reference file ${1:-$repo/data/CIM10.TXT}" >&2
    exit 2
}
# Named after the source's checksum: sources of one name (the sample, a full-size file) must
# not reuse each other's large file.
large_file=$repo/bench/out/$(basename "${source_file%.*}")_$(cksum <"$source_file" | cut -d ' ' -f 1)_x$copies.TXT

install_missing() { # command package
    command -v "$1" >/dev/null && return
    echo "Installing $2 for $1..."
    local sudo=
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -qq && $sudo apt-get install -y -qq "$2" >/dev/null
    command -v "$1" >/dev/null || { echo "$0: could not install $2" >&2; exit 2; }
}
install_missing rg ripgrep
[[ -x /usr/bin/time ]] || install_missing /usr/bin/time time
# A user's ripgrep configuration could change what rg matches or prints.
unset RIPGREP_CONFIG_PATH

if [[ $build == yes ]]; then
    echo "Building morvane-find (release)..."
    if ! (cd "$repo" && { [[ -f build/release/CMakeCache.txt ]] || cmake --preset release >/dev/null; } &&
        cmake --build --preset release -j2 --target morvane-find >"${TMPDIR:-/tmp}/morvane-bench-build.log" 2>&1); then
        echo "  the build failed (log: ${TMPDIR:-/tmp}/morvane-bench-build.log);" \
            "an earlier morvane-find, if any, is timed instead."
    fi
fi
if [[ -x $finder ]]; then
    have_finder=yes
else
    have_finder=no
    echo
    echo "morvane-find is not built yet ($finder is missing)."
    echo "Build it with: cmake --preset release && cmake --build --preset release -j2"
    echo "Timing the other tools only."
fi

if [[ ! -f $large_file ]]; then
    "$repo/bench/make_large_file.sh" -n "$copies" -o "$large_file" "$source_file" || exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each stage of a pipeline runs under GNU time in the run that measures memory, so that the peak
# shown is the largest single process of the pipeline; the timed runs go without it.
pipeline() { # mode file words... -> the shell text of one tool's pipeline
    local tool=$1 mode=$2 file=$3
    shift 3
    local rss="" first=yes word text=""
    for word in "$@"; do
        [[ $mode == rss ]] && rss="/usr/bin/time -a -o $work/rss -f %M "
        local fixed=-F pattern=$word
        # A code with its dot is found with the dot or without it.
        if [[ $word =~ ^[A-Za-z][0-9][0-9]\.[0-9A-Za-z+]+$ ]]; then
            fixed=-E pattern="${word:0:3}\\.?${word:4}"
            pattern=${pattern//+/\\+}
        fi
        case $tool in
            grep) text+="LC_ALL=C ${rss}grep -a -i $fixed -- $(printf %q "$pattern")" ;;
            rg) text+="${rss}rg -a -i ${fixed/-E/} -- $(printf %q "$pattern")" ;;
        esac
        [[ $first == yes ]] && text+=" $(printf %q "$file")"
        first=no
        text+=" | "
    done
    echo "${text}wc -l"
}
command_for() { # tool mode file words...
    local tool=$1 mode=$2 file=$3 rss=""
    shift 3
    [[ $mode == rss ]] && rss="/usr/bin/time -a -o $work/rss -f %M "
    case $tool in
        cat) echo "${rss}cat $(printf %q "$file") >/dev/null" ;;
        wc) echo "${rss}wc -l $(printf %q "$file")" ;;
        morvane) echo "${rss}$(printf %q "$finder") -f $(printf %q "$file") $(printf '%q ' "$@")| wc -l" ;;
        baseline) echo "${rss}$(printf %q "$baseline") -f $(printf %q "$file") $(printf '%q ' "$@")| wc -l" ;;
        *) pipeline "$tool" "$mode" "$file" "$@" ;;
    esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The system time of the children this shell has waited for so far, in seconds, from what the
# builtin times wrote into FILE: times must run in this shell itself, never in a $(...), whose
# subshell has no children of its own.
children_system() { # file
    sed -n 2p "$1" | awk '{ split($2, t, "m"); printf "%.6f\n", t[1] * 60 + t[2] }'
}

# Sets: time_s (median wall seconds), sys_s (median system seconds), rss_kb (largest process),
# lines (the pipeline's count).
measure() { # tool file words...
    local tool=$1 file=$2
    shift 2
    : >"$work/rss"
    lines=$(eval "$(command_for "$tool" rss "$file" "$@")" 2>/dev/null | awk '{ print $1 }')
    lines=${lines:--} # cat prints nothing to count
    rss_kb=$(sort -n "$work/rss" | tail -n 1)
    local i start end system_before system_after
    : >"$work/system"
    for ((i = 0; i < runs; i++)); do
        times >"$work/times-before"
        start=$EPOCHREALTIME
        eval "$(command_for "$tool" time "$file" "$@")" >/dev/null 2>&1
        end=$EPOCHREALTIME
        times >"$work/times-after"
        system_before=$(children_system "$work/times-before")
        system_after=$(children_system "$work/times-after")
        echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }'
        echo "$system_before $system_after" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$work/system"
    done >"$work/times"
    time_s=$(median <"$work/times")
    sys_s=$(median <"$work/system")
}

describe() { printf '%s: %s lines, %s' "$1" "$(wc -l <"$1")" "$(awk -v b="$(stat -c %s "$1")" 'BEGIN { if (b >= 1e6) printf "%.1f MB", b / 1e6; else printf "%d bytes", b }')"; }

echo
# Whole outputs are read before cutting, so that no tool sees its pipe closed early.
grep_version=$(grep --version) rg_version=$(rg --version)
echo "Machine: $(nproc) cores, load $(cut -d ' ' -f 1-3 /proc/loadavg); ${grep_version%%$'\n'*}; ${rg_version%%$'\n'*}"
echo "Median wall time of $runs runs after a warm-up run, page cache warm; ratio = tool's time / morvane-find's"
echo "(sys s: median system time; morvane-find's is also given as a ratio to cat's below each file)"
echo "(on the -a rows: to morvane-find's without -a on the same words);"
echo "peak RSS = largest single process of the command (rg maps the file, so its RSS counts the file's"
echo "pages it has touched). Counts are the lines each command prints."

declare -A counts
tools=(cat wc morvane)
[[ -n $baseline ]] && tools+=(baseline)
tools+=(grep rg)
declare -A names=([cat]="cat (floor)" [wc]="wc -l (floor)" [morvane]="morvane-find" [baseline]="baseline" [grep]="grep -F | grep -F" [rg]="rg -F | rg -F" [folded]="morvane-find -a")
for file in "$source_file" "$large_file"; do
    echo
    describe "$file"
    echo
    printf '  %-19s %-20s %9s %10s %8s %9s %13s\n' query command lines "median s" "sys s" ratio "peak RSS MB"
    declare -A plain_times=()
    for query in "cirrhose alcool" "e" "k70.3" "-a cirrhose alcool" "-a e"; do
        read -r -a words <<<"$query"
        declare -A times=() peaks=() systems=()
        # -a rows time morvane-find alone (a baseline may not know -a), against its plain search.
        query_tools=("${tools[@]}")
        [[ $query == -a* ]] && query_tools=(folded)
        for tool in "${query_tools[@]}"; do
            [[ ($tool == morvane || $tool == folded) && $have_finder == no ]] && continue
            measure "${tool/folded/morvane}" "$file" "${words[@]}"
            counts[$file/$query/$tool]=$lines times[$tool]=$time_s peaks[$tool]=$rss_kb systems[$tool]=$sys_s
        done
        [[ -n ${times[morvane]:-} ]] && plain_times[$query]=${times[morvane]}
        reference=${times[morvane]:-${plain_times[${query#-a }]:-0}}
        shown=$query
        for tool in "${query_tools[@]}"; do
            if [[ -z ${times[$tool]:-} ]]; then
                printf '  %-19s %-20s %9s\n' "$shown" "${names[$tool]}" "not built"
            else
                printf '  %-19s %-20s %9s %10.3f %8.3f %9s %13.1f\n' "$shown" "${names[$tool]}" \
                    "${counts[$file/$query/$tool]}" "${times[$tool]}" "${systems[$tool]}" \
                    "$(awk -v t="${times[$tool]}" -v r="$reference" 'BEGIN { if (r > 0) printf "%.2f", t / r; else print "n/a" }')" \
                    "$(awk -v k="${peaks[$tool]}" 'BEGIN { printf "%.1f", k / 1024 }')"
            fi
            shown=
        done
        [[ -n ${systems[cat]:-} ]] && cat_system=${systems[cat]}
        if [[ -n ${systems[morvane]:-} && -n ${cat_system:-} ]]; then
            printf '  %-19s %-20s %s\n' "" "sys / cat's sys" \
                "$(awk -v m="${systems[morvane]}" -v c="$cat_system" 'BEGIN { if (c > 0) printf "%.2f", m / c; else print "n/a" }')"
        fi
    done
done

echo
echo "Agreement of counts (morvane-find skips lines 1 and 2 and folds the case of accented letters too,"
echo "so on \"e\" it may differ from grep by a line or so; this is reported, not judged):"
if [[ $have_finder == no ]]; then
    echo "  morvane-find not built: nothing to compare."
else
    for file in "$source_file" "$large_file"; do
        for query in "cirrhose alcool" "e" "k70.3"; do
            m=${counts[$file/$query/morvane]} g=${counts[$file/$query/grep]} r=${counts[$file/$query/rg]}
            verdict=same
            [[ $m == "$g" && $m == "$r" ]] || verdict="differ (morvane-find - grep = $((m - g)), grep - rg = $((g - r)))"
            printf '  %-22s %-17s morvane-find %8s  grep %8s  rg %8s  %s\n' "$(basename "$file")" "\"$query\"" "$m" "$g" "$r" "$verdict"
        done
    done
fi
