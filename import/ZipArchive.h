#pragma once

// The entries of a zip archive, read one at a time through minizip, with the bounds that an
// untrusted archive needs: an entry that says or turns out to inflate past EntryLimit is
// refused, and so are encrypted entries and unknown methods; a damaged or cut-off archive, a
// wrong checksum or a failed inflate is an ImportFailure naming the archive, and memory that
// runs out in minizip or zlib is std::bad_alloc. It knows nothing of what the entries hold
// beyond the word its messages name the archive by and the bound its owner sets.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What an archive is called in its messages (a masculine noun: "classeur endommagé") and the
// most that one of its entries may inflate to.
struct ZipContents {
    std::string Noun = "classeur";
    std::uint64_t EntryLimit = 512ull * 1024 * 1024; // no real workbook's part comes near it
};

class ZipArchive {
public:
    // Reads the archive's directory from the open file, which must outlive the archive.
    ZipArchive(std::FILE* file, std::string name, ZipContents contents = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Part names compare without regard to case, as the package format has them.
    bool Has(const std::string& entry);
    // The names of the first entries, at most `count` of them, in the archive's order.
    std::vector<std::string> EntryNames(std::size_t count);
    // Opens the entry for Read, closing the one open before.
    void Open(const std::string& entry);
    // Up to size bytes of the open entry; 0 at its end, once its checksum is found right.
    std::size_t Read(char* into, std::size_t size);
    // Reads the rest of the open entry without keeping it, so that its checksum is checked;
    // false, the entry left unread, when more than `limit` bytes of it remain.
    bool ReadToEnd(std::uint64_t limit);

    const std::string& Name() const { return Name_; }
    const std::string& EntryName() const { return Entry_; }
    // What the open entry says it inflates to, which Read never goes past.
    std::uint64_t DeclaredSize() const { return Declared_; }

    // What minizip's file callbacks are given, the archive's own.
    struct Source {
        std::FILE* File;
        int Closes; // how often minizip has closed the file
    };

private:
    void CloseEntry() noexcept;
    // A failure of minizip that is memory running out throws std::bad_alloc, any other what.
    [[noreturn]] void FailOrOutOfMemory(int error, const std::string& what) const;
    [[noreturn]] void Fail(const std::string& what) const;

    Source Source_;
    std::string Name_;
    ZipContents Contents_;
    void* Zip_ = nullptr; // an unzFile: minizip stays out of the header
    std::string Entry_;
    bool EntryOpen_ = false;
    std::uint64_t Inflated_ = 0;
    std::uint64_t Declared_ = 0;
};
