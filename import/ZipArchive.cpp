#include "ZipArchive.h"

#include "ImportFailure.h"

#include <algorithm>
#include <new>

#include <unzip.h>

namespace {

// minizip reads through these callbacks, so that the file is the one the program opened,
// whatever its name's characters, and its size is not limited to 2 GB.
voidpf OpenFile(voidpf opaque, const void*, int) {
    return static_cast<ZipArchive::Source*>(opaque)->File;
}

uLong ReadFile(voidpf, voidpf stream, void* into, uLong size) {
    return static_cast<uLong>(std::fread(into, 1, size, static_cast<std::FILE*>(stream)));
}

uLong WriteFile(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellFile(voidpf, voidpf stream) {
#ifdef _WIN32
    const auto position = ::_ftelli64(static_cast<std::FILE*>(stream));
#else
    const auto position = ::ftello(static_cast<std::FILE*>(stream));
#endif
    return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
#ifdef _WIN32
    return ::_fseeki64(static_cast<std::FILE*>(stream), static_cast<__int64>(offset), whence);
#else
    return ::fseeko(static_cast<std::FILE*>(stream), static_cast<off_t>(offset), whence);
#endif
}

int CloseFile(voidpf opaque, voidpf) {
    ++static_cast<ZipArchive::Source*>(opaque)->Closes;
    return 0; // the file is its opener's to close
}

int FileError(voidpf, voidpf stream) {
    return std::ferror(static_cast<std::FILE*>(stream));
}

constexpr int CaseInsensitive = 2;
constexpr int Stored = 0;
constexpr int Deflated = 8;

} // namespace

ZipArchive::ZipArchive(std::FILE* file, std::string name, ZipContents contents)
    : Source_{file, 0}, Name_(std::move(name)), Contents_(std::move(contents)) {
    zlib_filefunc64_def calls{};
    calls.zopen64_file = OpenFile;
    calls.zread_file = ReadFile;
    calls.zwrite_file = WriteFile;
    calls.ztell64_file = TellFile;
    calls.zseek64_file = SeekFile;
    calls.zclose_file = CloseFile;
    calls.zerror_file = FileError;
    calls.opaque = &Source_;
    // minizip gives null for damage and for memory alike. It closes the file on every failure
    // but the allocation of the archive's own state, and damage is the same when tried again,
    // where a failed allocation of the buffer that searches for the directory may not be.
    for (int tries = 0; Zip_ == nullptr && tries < 2; ++tries) {
        Source_.Closes = 0;
        Zip_ = unzOpen2_64(Name_.c_str(), &calls);
        if (Zip_ == nullptr && Source_.Closes == 0) {
            throw std::bad_alloc();
        }
    }
    if (Zip_ == nullptr) {
        Fail(Contents_.Noun + " endommagé ou incomplet (son archive zip est illisible)");
    }
}

ZipArchive::~ZipArchive() {
    CloseEntry();
    if (Zip_ != nullptr) {
        unzClose(Zip_);
    }
}

bool ZipArchive::Has(const std::string& entry) {
    CloseEntry();
    return unzLocateFile(Zip_, entry.c_str(), CaseInsensitive) == UNZ_OK;
}

std::vector<std::string> ZipArchive::EntryNames(std::size_t count) {
    CloseEntry();
    std::vector<std::string> names;
    for (int at = unzGoToFirstFile(Zip_); at == UNZ_OK && names.size() < count;
         at = unzGoToNextFile(Zip_)) {
        unz_file_info64 information{};
        char name[1024];
        if (unzGetCurrentFileInfo64(Zip_, &information, name, sizeof name, nullptr, 0, nullptr,
                                    0) != UNZ_OK) {
            Fail(Contents_.Noun + " endommagé : son archive zip a un nom illisible");
        }
        // A name that fills the buffer comes without its terminating null.
        names.emplace_back(name, std::min<std::size_t>(information.size_filename, sizeof name));
    }
    return names;
}

void ZipArchive::Open(const std::string& entry) {
    CloseEntry();
    Entry_ = entry;
    Inflated_ = 0;
    Declared_ = 0;
    if (unzLocateFile(Zip_, entry.c_str(), CaseInsensitive) != UNZ_OK) {
        Fail(Contents_.Noun + " incomplet : il n'a pas de partie " + entry);
    }
    unz_file_info64 information{};
    if (unzGetCurrentFileInfo64(Zip_, &information, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        Fail(Contents_.Noun + " endommagé : " + entry + " est illisible");
    }
    if ((information.flag & 1) != 0) {
        Fail(Contents_.Noun + " chiffré : " + entry + " ne peut pas être lu");
    }
    if (information.compression_method != Stored && information.compression_method != Deflated) {
        Fail(Contents_.Noun + " illisible : " + entry + " est compressé d'une façon inconnue");
    }
    if (information.uncompressed_size > Contents_.EntryLimit) {
        Fail(Contents_.Noun + " refusé : " + entry + " dépasse " +
             std::to_string(Contents_.EntryLimit >> 20) + " Mio une fois décompressé");
    }
    if (const int opened = unzOpenCurrentFile(Zip_); opened != UNZ_OK) {
        FailOrOutOfMemory(opened, Contents_.Noun + " endommagé : " + entry + " est illisible");
    }
    EntryOpen_ = true;
    Declared_ = information.uncompressed_size;
}

std::size_t ZipArchive::Read(char* into, std::size_t size) {
    if (!EntryOpen_) {
        return 0;
    }
    const int count = unzReadCurrentFile(
        Zip_, into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 20)));
    if (count < 0) {
        FailOrOutOfMemory(count,
                          Contents_.Noun + " endommagé : " + Entry_ + " ne se décompresse pas");
    }
    if (count == 0) {
        // At the end of the data minizip checks the checksum.
        EntryOpen_ = false;
        if (unzCloseCurrentFile(Zip_) != UNZ_OK) {
            Fail(Contents_.Noun + " endommagé : " + Entry_ + " a une somme de contrôle fausse");
        }
        return 0;
    }
    // The size an entry gives is the archive's word; what it inflates to is counted here.
    Inflated_ += static_cast<std::uint64_t>(count);
    if (Inflated_ > Contents_.EntryLimit) {
        Fail(Contents_.Noun + " refusé : " + Entry_ + " dépasse " +
             std::to_string(Contents_.EntryLimit >> 20) + " Mio une fois décompressé");
    }
    return static_cast<std::size_t>(count);
}

bool ZipArchive::ReadToEnd(std::uint64_t limit) {
    char scratch[16 * 1024];
    std::uint64_t skipped = 0;
    while (const std::size_t count = Read(scratch, sizeof scratch)) {
        skipped += count;
        if (skipped > limit) {
            CloseEntry();
            return false;
        }
    }
    return true;
}

void ZipArchive::CloseEntry() noexcept {
    if (EntryOpen_) {
        unzCloseCurrentFile(Zip_);
        EntryOpen_ = false;
    }
}

void ZipArchive::FailOrOutOfMemory(int error, const std::string& what) const {
    // minizip's own allocations fail as an internal error, zlib's as its memory error.
    if (error == UNZ_INTERNALERROR || error == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    Fail(what);
}

void ZipArchive::Fail(const std::string& what) const {
    throw ImportFailure(Name_ + " : " + what);
}
