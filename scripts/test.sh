#!/usr/bin/env bash
# Installs what is missing, builds Morvane with warnings as errors and runs every test (the
# installed tree's checks among them); builds the Debian package and checks it; then runs the
# Windows build's tests under Wine when a Qt kit is there; then runs the tests again under the
# sanitizers, and each fuzz target for a minute.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
bash "$root/scripts/install-packages.sh" "${TEST_PACKAGES[@]}"

cd "$root"
version=$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# The Debian package, built as a packager would, then its fields, contents and lintian.
cmake --workflow --preset package >/dev/null
bash "$root/tests/install/check-package.sh" "$root/build/package/morvane_${version}_amd64.deb" \
    "$version"

# The Windows build under Wine, when a Qt kit for it is at hand.
bash "$root/scripts/test-windows.sh" "$root/build/ci/cli/morvane-find"

# The whole suite again under AddressSanitizer, LeakSanitizer and UBSan, the window's included.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"

# Sixty seconds of each fuzz target, one after the other.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz
