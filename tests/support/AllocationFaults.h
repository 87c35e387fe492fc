#pragma once

// The global operator new of the test programs that link it, counting and failing chosen
// allocations with std::bad_alloc while a test has armed it: the allocation numbered n from
// the arming on, every one from n on, or the first of a given size. Disarmed, it is plain
// malloc. The aligned forms are left to the library; the program's code uses none of them.
// It counts only operator new: Qt's own buffers (QString's) come from malloc.

#include <cstddef>
#include <cstdint>

namespace AllocationFaults {

enum class Failing { None, Only, From, OfSize };

// Starts counting from 0; allocation `at` (counted from 1), or those from it on, or the first
// of `at` bytes, then fail.
void Arm(Failing failing = Failing::None, std::size_t at = 0);
// Counting stops and nothing fails any more; returns how many were counted since Arm.
std::int64_t Disarm();
// Whether one has failed since Arm.
bool Failed();

// Arms for the lifetime of the object.
class Armed {
public:
    explicit Armed(Failing failing = Failing::None, std::size_t at = 0) { Arm(failing, at); }
    ~Armed() { Disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace AllocationFaults
