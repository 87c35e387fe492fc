#!/usr/bin/env bash
# Runs each fuzz target for many inputs (ten million by default, or the number given), one
# after the other, and prints inputs, time, speed, coverage and findings per target. Inputs
# that crash are saved under build/fuzz/findings/; copy each into tests/fuzz/corpus/<target>/
# as a regression case. Exits non-zero when a target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10000000}
# Inputs of up to 2 KiB span many buffers of up to 300 bytes and every wide-search block.
max_len=${MAX_LEN:-2048}
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${FUZZ_PACKAGES[@]}"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

build=$root/build/fuzz
failed=0
report=()
for target in fuzz_line_reader fuzz_matching; do
    corpus=$build/long-corpus/$target
    findings=$build/findings/$target/
    log=$build/long-$target.log
    mkdir -p "$corpus" "$findings"
    status=0
    "$build/tests/fuzz/$target" -runs="$runs" -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="$findings" "$corpus" "$root/tests/fuzz/corpus/$target" \
        >"$log" 2>&1 || status=$?
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    found=$(find "$findings" -type f | wc -l)
    [ "$status" -ne 0 ] && failed=1
    report+=("$(printf '%-18s %12s %8s %9s %6s %6s %8s' "$target" "${executed:-?}" \
        "${seconds:-?}" "${speed:-?}" "${coverage:-?}" "$(find "$corpus" -type f | wc -l)" \
        "$found")")
done

printf '%-18s %12s %8s %9s %6s %6s %8s\n' target inputs seconds "inputs/s" cov corpus findings
printf '%s\n' "${report[@]}"
[ "$failed" -eq 0 ] || echo "findings saved under $build/findings/ (logs: $build/long-*.log)" >&2
exit "$failed"
