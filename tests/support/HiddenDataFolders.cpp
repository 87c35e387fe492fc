// Linked into every test program through the support library: before main, the data folders
// where the default reference file is looked for point at an empty folder of the build tree,
// so that no test can pick up a file installed on the machine, in the user's home or under
// /usr/share. It is done in the process rather than by CTest because CTest 3.25 has no
// environment for every test of a tree, and so that a test program run by hand is as safe.
// Child processes (the real morvane-find) inherit it.

#include <cstdio>
#include <cstdlib>

namespace {

const bool Hidden = [] {
    if (::setenv("XDG_DATA_HOME", MORVANE_EMPTY_DATA_FOLDER, 1) != 0 ||
        ::setenv("XDG_DATA_DIRS", MORVANE_EMPTY_DATA_FOLDER, 1) != 0) {
        std::perror("setenv");
        std::abort();
    }
    return true;
}();

} // namespace
