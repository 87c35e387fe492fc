#!/usr/bin/env bash
# Runs the window program as a terminal user would ask it for its help, its version or with a
# wrong option, with no display at all: each must answer at once on the right stream, with
# GNU's exit status, and never open a window.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STDOUT_GLOB STDERR_GLOB -- ARGUMENTS...   (whole streams, bash globs)
expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$program" "$@" \
        >"$work/out" 2>"$work/err"
    local got=$?
    local stdout stderr
    stdout=$(cat "$work/out"; echo .)
    stderr=$(cat "$work/err"; echo .)
    # shellcheck disable=SC2053 # the expected texts are globs
    if [ "$got" -ne "$status" ] || [[ ${stdout%.} != $out ]] || [[ ${stderr%.} != $err ]]; then
        echo "FAIL $name: status $got (expected $status)"
        echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

nl=$'\n'
expect help 0 "Utilisation : morvane [[]OPTION[]]${nl}*${nl}" '' -- --help
expect version 0 "morvane [0-9]*.[0-9]*.[0-9]*${nl}Copyright © 2026 *${nl}" '' -- --version
expect unknown_option 2 '' \
    "morvane: option incorrecte : --bogus${nl}Essayez « morvane --help » pour plus d'informations.${nl}" \
    -- --bogus
expect stray_argument 2 '' "morvane: argument inattendu : CIM10.TXT${nl}Essayez*" -- CIM10.TXT

# A full disc is a failure, not a success.
env -u DISPLAY QT_QPA_PLATFORM=xcb "$program" --help >/dev/full 2>"$work/err"
status=$?
if [ "$status" -ne 2 ] || ! grep -q "Erreur d'écriture" "$work/err"; then
    echo "FAIL help_to_a_full_disc: status $status"; cat "$work/err"
    failures=$((failures + 1))
else
    echo "ok   help_to_a_full_disc"
fi
exit $((failures > 0))
