#include "ImportSystem.h"

#include "IoError.h"
#include "StopCleanup.h"

#include "Ansi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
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

bool SameFile(const std::string& name, std::FILE* file) {
    struct stat named {};
    struct stat open {};
    return ::stat(name.c_str(), &named) == 0 && ::fstat(::fileno(file), &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string ErrorText(int errnoValue) {
    return Ansi::ToUtf8(IoError::TextOfErrno(errnoValue));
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

// Cut out where it stands, which needs no memory.
std::string_view FolderPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string FolderOf(const std::string& path) {
    return std::string(FolderPart(path));
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link's text, or nothing with errno set.
std::optional<std::string> LinkText(const std::string& link) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The start of a file's name for its temporary's, cut between two UTF-8 characters so that the
// temporary's name stays within the longest name a file system takes (255 bytes, less on
// some), where the name itself may fill it.
std::string ShortStem(const std::string& name) {
    constexpr std::size_t Longest = 64;
    if (name.size() <= Longest) {
        return name;
    }
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return name.substr(0, cut);
}

// The mode a new file gets from the user's umask, which cannot be read without setting it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// As many links as the kernel follows before it calls it a loop.
constexpr int MaximumLinks = 40;

} // namespace

int ReplacingFile::FindDestination() {
    // Renaming over a link would replace the link and leave its target old: the file written is
    // the one the chain of links ends at, as the shell's > and cp write through them.
    std::string path = Target_;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            break; // a new file, or a dangling link's target, which is created
        }
        if (!S_ISLNK(status.st_mode)) {
            if (S_ISDIR(status.st_mode)) {
                return EISDIR;
            }
            // Renaming over a device, such as /dev/null for root, or a FIFO would replace it.
            if (!S_ISREG(status.st_mode)) {
                return EINVAL;
            }
            break;
        }
        if (links == MaximumLinks) {
            return ELOOP;
        }
        const std::optional<std::string> text = LinkText(path);
        if (!text) {
            return errno;
        }
        // A relative link is read from the link's own folder.
        if (!text->starts_with('/')) {
            const std::string folder = FolderOf(path);
            path = (folder == "/" ? "" : folder) + "/" + *text;
        } else {
            path = *text;
        }
    }
    Destination_ = path;
    return 0;
}

int ReplacingFile::CreateTemporary() {
    // A dot file in the same folder: the rename stays within one file system.
    std::string pattern =
        FolderOf(Destination_) + "/." + ShortStem(NameOf(Destination_)) + ".XXXXXX";
    int descriptor = -1;
    {
        StopCleanup held;
        descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) {
            return errno;
        }
        // Swapped, not copied: until the constructor has ended, memory running out would leave
        // the file behind.
        Temporary_.swap(pattern);
        held.Watch(Temporary_);
    }
    // A file replaced keeps its permissions, and its owner and group where the system lets the
    // user give them; a new one gets the usual permissions, not mkstemp's 0600.
    struct stat old {};
    const bool replacing = ::stat(Destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Only root may give a file away, and others only to a group of theirs: what cannot be
    // given stays the user's, as an editor's new file would.
    if (replacing && ::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    const mode_t mode = replacing ? old.st_mode & 07777 : NewFileMode();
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

int ReplacingFile::Replace() {
    {
        StopCleanup held;
        if (::rename(Temporary_.c_str(), Destination_.c_str()) != 0) {
            return errno;
        }
        held.Forget(Temporary_);
    }
    return 0;
}

int ReplacingFile::SyncFolderOf(const std::string& file) {
    // The rename itself reaches the disc with its folder. The file is in place already: its
    // folder's name is copied on the stack, as running out of memory now would turn the import
    // into a failure. A name longer than the system takes could not have been renamed.
    const std::string_view folder = FolderPart(file);
    char name[PATH_MAX];
    if (folder.size() >= sizeof name) {
        return ENAMETOOLONG;
    }
    name[folder.copy(name, folder.size())] = '\0';
    const int descriptor = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    const int synced = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return synced;
}

void ReplacingFile::Remove() noexcept {
    StopCleanup held;
    ::unlink(Temporary_.c_str());
    held.Forget(Temporary_);
}

int ReplacingFile::Rename(const std::string& from, const std::string& to, bool) {
    // The name set aside is the temporary's with a suffix, which no other file takes.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void ReplacingFile::Unlink(const std::string& name) noexcept {
    ::unlink(name.c_str());
}

} // namespace ImportSystem
