#pragma once

// Reference files that are not what they should be, for the core's and the window's hostile
// file and fault tests: a CIM10.TXT that cannot be read as a regular file, odd contents, and a
// numbered file to change at known places while a search reads it. It makes files only; what
// a search should make of them stays with each test.

#include "TempDirectory.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// What CIM10.TXT can be other than a regular file.
enum class Unopenable { Directory, Fifo, DanglingLink, LinkLoop, LinkToDirectory };

struct UnopenableKind {
    const char* Name; // the test row's name
    Unopenable Kind;
};

extern const std::vector<UnopenableKind> UnopenableKinds;

// Makes CIM10.TXT in the directory; false when the system refused to.
bool MakeUnopenable(Unopenable kind, const TempDirectory& directory);

// The first bytes, at most size of them, of the running test program.
std::string ProgramBytes(std::size_t size);

// The piece again and again, until at least totalSize bytes.
std::string Repeated(std::string_view piece, std::size_t totalSize);

// A version line and a heading, then DataLines lines "C K001\tcirrhose 001\r\n" and on, the
// number taken modulo 1000: each line has the same size, so a line's end is known.
namespace NumberedFile {
inline constexpr int DataLines = 1000;
std::string Bytes();
// Where the bytes of data line n end, its line end included.
off_t DataLineEnd(int number);
} // namespace NumberedFile

// Six entries that a search for "cirrhose" finds, four diagnoses (one a line with a short code)
// and two procedures, and a diagnosis it does not find: small enough to fail at each read.
std::string SmallCirrhosisFile();

// Puts a new file of these bytes in CIM10.TXT's place by a rename, as an editor saves: a search
// that has the old one open goes on reading it.
void ReplaceWith(const TempDirectory& directory, std::string_view bytes);
