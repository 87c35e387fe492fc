/*
 * Writes into a temporary file beside a target and only then renames it over the target, removing
 * the temporary when writing or replacing fails. The constructor finds the destination and opens
 * the temporary, and Write appends to it. Commit or CommitWith flush, sync, close and rename.
 * Discard, run by Fail and the destructor, removes any temporary still named. One replaceable
 * function, shared by every instance, syncs the folders.
 */
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "StopCleanup.h"

#include <cerrno>
#include <new>

namespace ImportSystem {

namespace {

ReplacingFile::FolderSync CurrentFolderSync = &ReplacingFile::SyncFolderOf;

} // namespace

// The function replaced is given back so that a caller can put it back.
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

void ReplacingFile::Flush() {
    if (std::fflush(File_) != 0) {
        Fail("écriture impossible", errno);
    }
    if (const int error = SyncToDisc(File_)) {
        Fail("écriture impossible", error);
    }
    const int closed = std::fclose(File_);
    // Set to null before the result is checked, so that Fail's Discard does not close the stream a
    // second time.
    File_ = nullptr;
    if (closed != 0) {
        Fail("écriture impossible", errno);
    }
}

int ReplacingFile::Commit() {
    Flush();
    if (const int error = Replace()) {
        Fail("impossible de remplacer le fichier", error);
    }
    // Cleared once renamed, so that the destructor's Discard does not remove what is now the
    // destination.
    Temporary_.clear();
    // A folder sync error is returned rather than thrown, since the file is already in place.
    return CurrentFolderSync(Destination_);
}

int ReplacingFile::CommitWith(ReplacingFile& other) {
    Flush();
    other.Flush();
    // Made before the stops are held: without memory nothing has been renamed yet.
    const std::string aside = Temporary_ + ".old";
    int failed = 0;
    ReplacingFile* failing = this;
    {
        StopCleanup held;
        // This file's old one is set aside, not lost, until the other is in place too.
        const int setAside = Rename(Destination_, aside, false);
        const bool hadOld = setAside == 0;
        if (setAside != 0 && setAside != ENOENT) {
            failed = setAside;
        } else if (const int error = Rename(Temporary_, Destination_, true)) {
            failed = error;
            if (hadOld) {
                Rename(aside, Destination_, true);
            }
        } else {
            held.Forget(Temporary_);
            if (const int otherError = Rename(other.Temporary_, other.Destination_, true)) {
                failed = otherError;
                failing = &other;
                if (hadOld) {
                    Rename(aside, Destination_, true);
                } else {
                    // With no old file, this file's new one is removed, so that its destination
                    // again holds no file when the other cannot be placed.
                    Unlink(Destination_);
                }
            } else {
                held.Forget(other.Temporary_);
                other.Temporary_.clear();
                if (hadOld) {
                    Unlink(aside);
                }
            }
            Temporary_.clear(); // renamed: either in place or put back over by the old file
        }
    }
    if (failed != 0) {
        Discard();
        failing->Fail("impossible de remplacer le fichier", failed);
    }
    const int thisFolder = CurrentFolderSync(Destination_);
    const int otherFolder = CurrentFolderSync(other.Destination_);
    // Both folders are synced, and the first non-zero error is returned.
    return thisFolder != 0 ? thisFolder : otherFolder;
}

void ReplacingFile::Fail(const char* what, int errnoValue) {
    Discard();
    // An errno of zero becomes EIO, so that the message always names an error.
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
