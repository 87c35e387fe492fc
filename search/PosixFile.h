#pragma once

// The few system calls behind opening and measuring the reference file, kept in one place so
// that both follow the same rule: read access only, and only regular files.

#include <cstdint>
#include <string>

namespace PosixFile {

// A read-only descriptor, or -1. Directories, FIFOs, devices and sockets fail like a missing
// file. O_NONBLOCK keeps open() from waiting for a FIFO's writer; it is cleared once the
// descriptor is known to be a regular file.
int OpenRegularForReading(const std::string& name);

// The size in bytes of a regular file, or -1 when it cannot be opened as one.
std::int64_t RegularFileSize(const std::string& name);

} // namespace PosixFile
