#include "ImportFailure.h"
#include "ImportSystem.h"

#include <cerrno>
#include <new>

namespace ImportSystem {

namespace {

ReplacingFile::FolderSync CurrentFolderSync = &ReplacingFile::SyncFolderOf;

} // namespace

ReplacingFile::FolderSync ReplacingFile::SetFolderSync(FolderSync sync) {
    const FolderSync previous = CurrentFolderSync;
    CurrentFolderSync = sync;
    return previous;
}

ReplacingFile::ReplacingFile(std::string target) : Target_(std::move(target)) {
    if (const int error = FindDestination()) {
        throw ImportFailure(Target_ + " : " +
                            (error == EISDIR   ? std::string("c'est un dossier")
                             : error == EINVAL ? std::string("ce n'est pas un fichier ordinaire")
                                               : ErrorText(error)));
    }
    if (const int error = CreateTemporary()) {
        Discard();
        if (error == ENOMEM) {
            throw std::bad_alloc(); // the stream's own memory: told as any other allocation
        }
        throw ImportFailure(Target_ +
                            " : impossible d'écrire dans son dossier : " + ErrorText(error));
    }
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

void ReplacingFile::Write(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), File_) != bytes.size()) {
        Fail("écriture impossible", errno);
    }
}

int ReplacingFile::Commit() {
    if (std::fflush(File_) != 0) {
        Fail("écriture impossible", errno);
    }
    if (const int error = SyncToDisc(File_)) {
        Fail("écriture impossible", error);
    }
    const int closed = std::fclose(File_);
    File_ = nullptr;
    if (closed != 0) {
        Fail("écriture impossible", errno);
    }
    if (const int error = Replace()) {
        Fail("impossible de remplacer le fichier", error);
    }
    Temporary_.clear();
    return CurrentFolderSync(Destination_);
}

void ReplacingFile::Fail(const char* what, int errnoValue) {
    Discard();
    throw ImportFailure(Target_ + " : " + what + " : " +
                        ErrorText(errnoValue != 0 ? errnoValue : EIO));
}

void ReplacingFile::Discard() noexcept {
    if (File_ != nullptr) {
        std::fclose(File_);
        File_ = nullptr;
    }
    if (!Temporary_.empty()) {
        Remove();
        Temporary_.clear();
    }
}

} // namespace ImportSystem
