#!/usr/bin/env bash
# Installs what is missing, builds Morvane with warnings as errors and runs every test; then
# runs them all again under the sanitizers, and each fuzz target for a minute.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${TEST_PACKAGES[@]}"

cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# The whole suite again under AddressSanitizer, LeakSanitizer and UBSan, the window's included.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"

# Sixty seconds of each fuzz target, one after the other.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz
