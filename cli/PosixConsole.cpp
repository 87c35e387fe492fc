#include "OutputBuffer.h"
#include "SystemConsole.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

std::string SystemConsole::FileNameFromArgument(const std::string& argument) {
    return argument;
}

void SystemConsole::PrepareForListing(int descriptor) {
#if defined(F_SETPIPE_SZ)
    // 1 MB is the usual limit for an unprivileged user; a refusal keeps the pipe's own size.
    constexpr int WidePipe = 1024 * 1024;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode) &&
        ::fcntl(descriptor, F_GETPIPE_SZ) < WidePipe) {
        ::fcntl(descriptor, F_SETPIPE_SZ, WidePipe);
    }
#else
    (void)descriptor;
#endif
}

SystemConsole::ColourReader SystemConsole::StartColour(int descriptor) {
    if (::isatty(descriptor) == 0) {
        return ColourReader::FileOrPipe;
    }
    // As grep: a terminal without a type may be anything, and "dumb" says it has no colour.
    const char* type = std::getenv("TERM");
    const bool dumb = type == nullptr || *type == '\0' || std::string_view(type) == "dumb";
    return dumb ? ColourReader::DumbTerminal : ColourReader::Terminal;
}

void SystemConsole::EndColour(int) {}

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
