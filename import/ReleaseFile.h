#pragma once

// Reads ATIH's CIM-10 FR release file (LIBCIM10MULTI.TXT): one code a line, six fields
// separated by '|', the code padded with spaces in field 1, the MCO/HAD type in field 2 (a
// digit from 0 to 4), the SMR profile in field 3 (a letter O or N for each field of an SMR
// record the code may fill: three letters, or four in the years that had them), the type PSY in
// field 4 (a digit), the long label in field 6; Windows-1252 unless it is UTF-8 (the mark, or a
// first line past ASCII that is valid UTF-8), lines ended by CR LF, LF or CR, empty lines passed
// over. Deleted codes (type 3 and a label that begins with "*** SU") are left out, and
// so are codes seen again; parents (type 3 otherwise) stay. Any other line, one with other than six
// fields among them, is an error that names the file and the line.

#include "LineText.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class ReleaseFile {
public:
    // Whether the start of a file is a release file's: its first line that is not empty has
    // at least six fields (more is the reading's error to tell).
    static bool Recognises(std::string_view start);

    // Whether a code has the CIM-10 shape: a capital, two digits, then up to four digits,
    // capitals or '+' (A00, K703, B24+0).
    static bool IsCode(std::string_view code);

    // Where a code stands beside chapter XX (V01-Y98, the external causes of morbidity), which
    // ATIH's kit also gives as a file of its own beside one of every other chapter.
    enum class Place { BeforeChapterXX, ChapterXX, AfterChapterXX };
    static Place PlaceOf(std::string_view code);

    struct Counts {
        std::size_t Kept = 0;
        std::size_t Deleted = 0;
        std::size_t Repeated = 0;
        // Every code line, kept or not, in chapter XX and outside it, and the first of each.
        std::size_t InChapterXX = 0;
        std::size_t OutsideChapterXX = 0;
        std::string FirstInChapterXX;
        std::string FirstOutsideChapterXX;
    };
    // The type MCO/HAD tells where a code may be coded: '0' anywhere, '1' not as principal nor
    // related diagnosis, '2' the same for an external cause, '3' not at all (a heading or a
    // code not to use), '4' not as principal diagnosis.
    // The SMR profile and the type PSY are handed on as the file writes them when they have
    // their shape (three or four capitals O or N; one digit), and empty otherwise: a year that
    // leaves them out or fills them otherwise still gives its codes, which are what the
    // reference file needs.
    using KeepCode = std::function<void(std::string_view code, char type, std::string_view label,
                                        std::string_view smrProfile, std::string_view psyType)>;

    // Whether a field has the shape of an SMR profile or of a type PSY.
    static bool IsSmrProfile(std::string_view field);
    static bool IsPsyType(std::string_view field);

    // Reads the open file to its end, handing each code kept on, in the file's order, with its
    // type, its label in Windows-1252 and the fields beside the type. Throws ImportFailure.
    static Counts Read(std::FILE* file, const std::string& name, LineText& text,
                       const KeepCode& keep);
};
