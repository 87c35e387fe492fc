#pragma once

// Joins the two halves in which ATIH's kit also gives the release file: chapter XX alone
// (LIBCIM10MULTI_ch20.TXT, V01-Y98) and every other chapter (LIBCIM10MULTI_saufch20.TXT). It
// hands their codes on as the whole file gives them: the other chapters' codes in their order,
// and chapter XX's as one block, as they come, after the last code before V01 and before the
// first code after Y98. It does not sort, as the whole file is not sorted inside. Any other pair
// of release files is refused, naming a code they share or saying why.

#include "LineText.h"
#include "ReleaseFile.h"

#include <cstdio>
#include <string>

class ReleaseHalves {
public:
    struct Half {
        std::FILE* File = nullptr;
        std::string Name;
    };

    // Reads both files whole, in either order, then hands each code kept on; the counts are
    // both files'. Throws ImportFailure.
    static ReleaseFile::Counts Read(const Half& first, const Half& second, LineText& text,
                                    const ReleaseFile::KeepCode& keep);
};
