#pragma once

// One small regular file made once per fuzz process, for Open to succeed on; the targets serve
// the bytes of each input from memory instead of writing them to disc.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvane-fuzz-XXXXXX").string();
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        ::close(descriptor);
        static const std::string removed = pattern;
        std::atexit([] { std::remove(removed.c_str()); });
        return pattern;
    }();
    return path;
}
