/*
 * Opens the reference file read-only, only as a regular file, reads it through a descriptor, and
 * measures it. Open and RegularFileSize share the same open-and-check step. Read returns zero
 * before Open succeeds or after Close.
 */
#include "FileSource.h"

#include "IoError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A read-only descriptor, or -1. O_NONBLOCK keeps open() from waiting for a FIFO's writer; it
// is cleared once the descriptor is known to be a regular file.
int OpenRegularForReading(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Any failure, or a directory, FIFO or device, closes the descriptor so none leaks, and
    // reports -1 like a missing file.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

FileSource::~FileSource() {
    Close();
}

bool FileSource::Open(const std::string& name) {
    // Closing first keeps a reopen from leaking the earlier descriptor.
    Close();
    Descriptor_ = OpenRegularForReading(name);
    return Descriptor_ >= 0;
}

std::size_t FileSource::Read(char* into, std::size_t size) {
    if (Descriptor_ < 0) {
        return 0;
    }
    for (;;) {
        const ssize_t count = ::read(Descriptor_, into, size);
        // Zero means the end of the file; a read interrupted by a signal is simply retried.
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw IoError::FromErrno(errno);
        }
    }
}

void FileSource::Close() {
    if (Descriptor_ >= 0) {
        ::close(Descriptor_);
        Descriptor_ = -1;
    }
}

std::int64_t FileSource::RegularFileSize(const std::string& name) {
    const int descriptor = OpenRegularForReading(name);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    const bool measured = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    // The descriptor is closed before returning, whether or not it was measured.
    return measured ? static_cast<std::int64_t>(status.st_size) : -1;
}
