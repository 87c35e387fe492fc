#pragma once

// The global operator new of the test programs that link it, counting and failing chosen
// allocations with std::bad_alloc while a test has armed it: the allocation numbered n from
// the arming on, every one from n on, or the first of a given size. Disarmed, it is plain
// malloc. The aligned forms, which the page buffers take, are counted and failed the same way.
// Qt's own buffers (QString's) come from malloc, which it counts too where it can replace it:
// with glibc, and not under AddressSanitizer, which owns malloc.

#include <climits>
#include <cstddef>
#include <cstdint>

namespace AllocationFaults {

enum class Failing { None, Only, From, OfSize };
// What is counted: every allocation, or only those the program's own code makes (its strings
// and vectors, and the QStrings it makes itself), found by their callers on Linux; Qt does not
// survive its own allocations failing, and that is not the program's to mend. The test's own
// code is in the program too: it disarms before it allocates.
enum class Scope { Everything, ProgramCode };

// Starts counting from 0; allocation `at` (counted from 1) fails, or those from it on (at most
// `length` of them), or the first of `at` bytes.
void Arm(Failing failing = Failing::None, std::size_t at = 0, std::size_t length = SIZE_MAX,
         Scope scope = Scope::Everything);
// Counting stops and nothing fails any more; returns how many were counted since Arm.
std::int64_t Disarm();
// Whether one has failed since Arm.
bool Failed();
// Whether malloc is counted and failed too.
bool CountsMalloc();

} // namespace AllocationFaults
