# The Debian packages each job needs, sourced by the scripts beside this file.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libgl-dev fonts-liberation2)
# clang and its runtime (libFuzzer, the sanitizers) build the fuzz targets.
FUZZ_PACKAGES=(cmake make clang libclang-rt-dev)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev clang libclang-rt-dev)
