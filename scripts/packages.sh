# The Debian packages each job needs, sourced by the scripts beside this file.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libgl-dev fonts-liberation2 libminizip-dev
    libexpat1-dev zlib1g-dev libsqlite3-dev)
# The core and morvane-find with their tests (the cli preset), without Qt; SQLite for the fiche.
CLI_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev libsqlite3-dev)
# What bench/import_bench.sh sets the import beside: LibreOffice's conversion, GNU time for peak
# memory, unzip and expat's xmlwf for the cost of reading the workbook at all, and Python for
# the workbooks it makes.
BENCH_PACKAGES=(libreoffice-calc-nogui time unzip expat python3)
# clang and its runtime (libFuzzer, the sanitizers) build the fuzz targets.
FUZZ_PACKAGES=(cmake make clang libclang-rt-dev libminizip-dev libexpat1-dev zlib1g-dev
    libsqlite3-dev)
# The freedesktop and Debian validators, man, and what the installed tree's checks run.
PACKAGE_CHECK_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db groff-base
    bash-completion librsvg2-bin locales)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev clang libclang-rt-dev
    "${PACKAGE_CHECK_PACKAGES[@]}")
# The Windows build and its tests under Wine: the cross compiler, Qt's host tools (moc, rcc,
# uic) of the Windows kit's version, GoogleTest's sources, Wine, the window tests' font and
# the virtual X server that Wine's consoles need, msitools' wixl and msiinfo for the MSI, and
# xwininfo, which sees the installed program's window; this machine's C compiler and tclsh,
# which make SQLite's sqlite3.c from its sources.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix qt6-base-dev-tools qt6-base-dev googletest
    wine64 xz-utils fonts-liberation2 xvfb libz-mingw-w64-dev dpkg-dev wixl msitools x11-utils
    gcc tcl)
