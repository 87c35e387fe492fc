#include "PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFile {

int OpenRegularForReading(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::int64_t RegularFileSize(const std::string& name) {
    const int descriptor = OpenRegularForReading(name);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    const bool measured = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    return measured ? static_cast<std::int64_t>(status.st_size) : -1;
}

} // namespace PosixFile
