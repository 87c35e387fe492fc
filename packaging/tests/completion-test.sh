#!/usr/bin/env bash
# Checks the bash completions of morvane-find and morvane-import: calls the function each one
# registers as bash would, with COMP_LINE, COMP_POINT, COMP_WORDS and COMP_CWORD set for a
# command line typed up to its end, and compares COMPREPLY with the expected words. Each case
# runs twice: with bash-completion's library loaded (the Debian package bash-completion;
# BASH_COMPLETION_LIBRARY names another copy) and in a plain bash without it. Prints every
# failing case; exits 1 on any failure, 2 when the library is missing.
#
#   bash packaging/tests/completion-test.sh [FOLDER]
#
# FOLDER holds the two completion files: packaging/bash-completion by default, or an installed
# tree's share/bash-completion/completions.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
folder=${1:-"$here/../bash-completion"}
completions=("$folder/morvane-find" "$folder/morvane-import")
library=${BASH_COMPLETION_LIBRARY:-/usr/share/bash-completion/bash_completion}

# A command line typed up to the cursor at its end | the completions expected, sorted, one space
# apart ("" for none). Each program's lines run in a folder of its own, which holds the files
# listed below the tables.
cases=(
    'morvane-find -|--color --count --fiche --file= --help --ignore-accents --version -a -c -f'
    'morvane-find --|--color --count --fiche --file= --help --ignore-accents --version'
    'morvane-find --c|--color --count'
    'morvane-find --col|--color'
    'morvane-find --color=|always auto never'
    'morvane-find --color=a|always auto'
    'morvane-find --colour=n|never'
    'morvane-find --col=al|always'
    'morvane-find --co=|'
    'morvane-find --color |'
    'morvane-find --fi|--fiche --file='
    'morvane-find --fic|--fiche'
    'morvane-find --h|--help'
    'morvane-find --i|--ignore-accents'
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
    'morvane-find --file=-- --c|--color --count'
    'morvane-find -c -f n|notes.md'
    'morvane-find -cf n|notes.md'
    'morvane-find -acf n|notes.md'
    'morvane-find -a c|'
    'morvane-find -f codes.txt |'
    'morvane-find -f codes.txt --co|--color --count'
    'morvane-find -f codes.txt fracture c|'
    'morvane-find -c fracture -|--color --count --fiche --file= --help --ignore-accents --version -a -c -f'
    'morvane-find -- -|'
    'morvane-find -- -f c|'
    'morvane-find fracture -- --c|'
    'morvane-find -f -- --c|--color --count'

    'morvane-import -|--date= --help --output= --table-version= --version -d -o -t'
    'morvane-import --|--date= --help --output= --table-version= --version'
    'morvane-import --d|--date='
    'morvane-import --o|--output='
    'morvane-import --t|--table-version='
    'morvane-import --h|--help'
    'morvane-import --v|--version'
    'morvane-import -x|'
    'morvane-import --help=|'
    # The files to read: .txt and .xlsx in any letter case, and folders; every file when no
    # such file fits.
    'morvane-import |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import L|LIBCIM10MULTI.TXT'
    'morvane-import c|ccam.xlsx'
    'morvane-import n|notes.md'
    'morvane-import k|kit.zip'
    'morvane-import r|ref'
    'morvane-import ref/|ref/ccam.XLSX ref/old.txt'
    'morvane-import x|'
    'morvane-import LIBCIM10MULTI.TXT |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import LIBCIM10MULTI.TXT --|--date= --help --output= --table-version= --version'
    # The file to write: any file.
    'morvane-import -o |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx kit.zip notes.md ref'
    'morvane-import -o C|CIM10.TXT'
    'morvane-import -o -|'
    'morvane-import --output n|notes.md'
    'morvane-import --output=|CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx kit.zip notes.md ref'
    'morvane-import --output=k|kit.zip'
    'morvane-import --output=-- --t|--table-version='
    # The version text: nothing.
    'morvane-import -t |'
    'morvane-import -t C|'
    'morvane-import --table-version |'
    'morvane-import --table-version=|'
    'morvane-import --table-version=v|'
    'morvane-import -t v2021 |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import -t v2021 -o n|notes.md'
    # The day: nothing.
    'morvane-import -d |'
    'morvane-import --date=|'
    'morvane-import --date 3|'
    'morvane-import -d 31/12/2025 L|LIBCIM10MULTI.TXT'
    'morvane-import -d -o |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    # An option's value is no option, and -- as a value ends nothing.
    'morvane-import -t -o |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import -o -t |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import -t -- --o|--output='
    'morvane-import -- -|'
    'morvane-import -- --o|'
    'morvane-import -- -o |CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx ref'
    'morvane-import ccam.xlsx -- L|LIBCIM10MULTI.TXT'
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

# Runs every case in the current shell, where the completions are loaded, in the folder of the
# case's program; prints the failures.
run_cases() {
    local mode=$1 entry line expected got function failures=0
    for entry in "${cases[@]}"; do
        line=${entry%%|*}
        expected=${entry#*|}
        split_line "$line"
        cd "$work/${COMP_WORDS[0]}" || return 2
        function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
        if [[ -z $function ]]; then
            echo "FAIL ($mode): ${COMP_WORDS[0]} has no completion function"
            failures=$((failures + 1))
            continue
        fi
        COMPREPLY=()
        "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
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
mkdir -p "$work/morvane-find/ref" "$work/morvane-import/ref" || exit 2
(cd "$work/morvane-find" && touch CIM10.TXT cim10.txt codes.txt notes.md ref/old.txt) || exit 2
(cd "$work/morvane-import" &&
    touch CIM10.TXT LIBCIM10MULTI.TXT ccam.xlsx kit.zip notes.md ref/ccam.XLSX ref/old.txt) ||
    exit 2

status=0
if [[ -r $library ]]; then
    (
        # shellcheck source=/dev/null
        source "$library" || exit 2
        for completion in "${completions[@]}"; do
            # shellcheck source=/dev/null
            source "$completion" || exit 2
        done
        declare -F _init_completion >/dev/null || { echo "no _init_completion in $library"; exit 2; }
        run_cases bash-completion
    ) || status=1
else
    echo "FAIL: $library is missing (Debian package bash-completion)"
    status=2
fi
(
    for completion in "${completions[@]}"; do
        # shellcheck source=/dev/null
        source "$completion" || exit 2
    done
    run_cases plain
) || [[ $status -ne 0 ]] || status=1

[[ $status -eq 0 ]] && echo "completion-test: ${#cases[@]} cases, with and without bash-completion: OK"
exit $status
