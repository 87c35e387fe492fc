#include "OutputBuffer.h"
#include "SystemConsole.h"

#include <cerrno>
#include <unistd.h>

std::string SystemConsole::FileNameFromArgument(const std::string& argument) {
    return argument;
}

int OutputBuffer::WriteAll(int descriptor, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return EIO; // a descriptor that takes nothing would loop forever
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}
