#!/usr/bin/env bash
# Checks the bash completion of morvane-find: calls its function as bash would, with COMP_LINE,
# COMP_POINT, COMP_WORDS and COMP_CWORD set for a command line typed up to its end, and compares
# COMPREPLY with the expected words. Each case runs twice: with bash-completion's library loaded
# (the Debian package bash-completion; BASH_COMPLETION_LIBRARY names another copy) and in a
# plain bash without it. Prints every failing case; exits 1 on any failure, 2 when the library
# is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
completion=${1:-"$here/../bash-completion/morvane-find"} # or an installed copy
library=${BASH_COMPLETION_LIBRARY:-/usr/share/bash-completion/bash_completion}

# A command line typed up to the cursor at its end | the completions expected, sorted, one space
# apart ("" for none). The current directory holds the files listed below the table.
cases=(
    'morvane-find -|--count --file= --help --version -c -f'
    'morvane-find --|--count --file= --help --version'
    'morvane-find --c|--count'
    'morvane-find --fi|--file='
    'morvane-find --h|--help'
    'morvane-find --v|--version'
    'morvane-find -x|'
    'morvane-find |'
    'morvane-find cirr|'
    'morvane-find c|'
    'morvane-find -f |CIM10.TXT cim10.txt codes.txt notes.md ref'
    'morvane-find -f c|cim10.txt codes.txt'
    'morvane-find -f C|CIM10.TXT'
    'morvane-find -f r|ref'
    'morvane-find -f ref/|ref/old.txt'
    'morvane-find -f -|'
    'morvane-find --file c|cim10.txt codes.txt'
    'morvane-find --file=|CIM10.TXT cim10.txt codes.txt notes.md ref'
    'morvane-find --file=co|codes.txt'
    'morvane-find --count=|'
    'morvane-find --count=-|'
    'morvane-find --file=-- --c|--count'
    'morvane-find -c -f n|notes.md'
    'morvane-find -cf n|notes.md'
    'morvane-find -f codes.txt |'
    'morvane-find -f codes.txt --co|--count'
    'morvane-find -f codes.txt fracture c|'
    'morvane-find -c fracture -|--count --file= --help --version -c -f'
    'morvane-find -- -|'
    'morvane-find -- -f c|'
    'morvane-find fracture -- --c|'
    'morvane-find -f -- --c|--count'
)

# Splits a line into COMP_WORDS as readline does for these lines: at spaces, with each = a word
# of its own (= is one of bash's COMP_WORDBREAKS by default); a trailing space starts an empty
# word.
split_line() {
    local line=$1 token rest
    COMP_WORDS=()
    read -r -a tokens <<<"$line"
    for token in "${tokens[@]}"; do
        while [[ $token == *=* ]]; do
            rest=${token#*=}
            [[ -n ${token%%=*} ]] && COMP_WORDS+=("${token%%=*}")
            COMP_WORDS+=("=")
            token=$rest
        done
        [[ -n $token ]] && COMP_WORDS+=("$token")
    done
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
}

# Runs every case in the current shell, where the completion is loaded; prints the failures.
run_cases() {
    local mode=$1 entry line expected got failures=0
    for entry in "${cases[@]}"; do
        line=${entry%%|*}
        expected=${entry#*|}
        split_line "$line"
        COMPREPLY=()
        _morvane_find morvane-find "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
        if [[ $got != "$expected" ]]; then
            echo "FAIL ($mode): '$line' completes to '$got', expected '$expected'"
            failures=$((failures + 1))
        fi
    done
    return $((failures > 0))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir ref
touch CIM10.TXT cim10.txt codes.txt notes.md ref/old.txt

status=0
if [[ -r $library ]]; then
    (
        # shellcheck source=/dev/null
        source "$library" && source "$completion" || exit 2
        declare -F _init_completion >/dev/null || { echo "no _init_completion in $library"; exit 2; }
        run_cases bash-completion
    ) || status=1
else
    echo "FAIL: $library is missing (Debian package bash-completion)"
    status=2
fi
(
    # shellcheck source=/dev/null
    source "$completion" || exit 2
    complete -p morvane-find >/dev/null || { echo "FAIL: morvane-find has no completion"; exit 1; }
    run_cases plain
) || [[ $status -ne 0 ]] || status=1

[[ $status -eq 0 ]] && echo "completion-test: ${#cases[@]} cases, with and without bash-completion: OK"
exit $status
