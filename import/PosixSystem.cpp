#include "ImportSystem.h"

#include "IoError.h"

#include "Ansi.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImportSystem {

std::FILE* OpenInput(const std::string& name) {
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; cleared once the file is regular.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
}

std::string ErrorText(int errnoValue) {
    return Ansi::ToUtf8(IoError::FromErrno(errnoValue).what());
}

bool WriteText(Stream stream, std::string_view utf8) {
    const int descriptor = stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t count = ::write(descriptor, utf8.data(), utf8.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        utf8.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::chrono::sys_days LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets from the user's umask, which cannot be read without setting it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int ReplacingFile::CreateTemporary() {
    // A dot file in the same folder: the rename stays within one file system.
    std::string pattern = FolderOf(Target_) + "/." + NameOf(Target_) + ".XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    Temporary_ = pattern;
    // A file replaced keeps its permissions; a new one gets the usual ones, not mkstemp's 0600.
    struct stat old {};
    const mode_t mode = ::stat(Target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? old.st_mode & 07777
                            : NewFileMode();
    if (::fchmod(descriptor, mode) != 0 || (File_ = ::fdopen(descriptor, "wb")) == nullptr) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    return 0;
}

int ReplacingFile::SyncToDisc(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0 ? 0 : errno;
}

int ReplacingFile::Replace(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    // The rename itself reaches the disc with its folder.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

void ReplacingFile::Remove(const std::string& temporary) noexcept {
    ::unlink(temporary.c_str());
}

} // namespace ImportSystem
