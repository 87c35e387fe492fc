#pragma once

// The fiche's store, CIM10.db beside CIM10.TXT: an SQLite file that the import writes and both
// viewers read. FicheWriter builds it in memory and gives its bytes, for the import to write
// whole or not at all beside the reference file; FicheStore opens one read-only, as outside
// input, and gives one code's fiche.

#include "FicheRecords.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Fiche {

// The store that goes with a reference file: its name with ".db" in place of its extension
// (CIM10.TXT -> CIM10.db; a name without one gains ".db").
std::string StoreNameFor(const std::string& referenceName);
// A file's name, in the form the core opens (Windows-1252 on Windows), as the store's messages
// show it: UTF-8.
std::string ShownFileName(const std::string& name);

// Which reference file a store was made with: its size and a hash of its bytes (base's
// ContentHash), so that a viewer never shows one file's notes for another's codes.
struct ReferenceIdentity {
    std::uint64_t Size = 0;
    std::uint64_t Hash = 0;
    bool operator==(const ReferenceIdentity&) const = default;
};

// One line of a fiche, as morvane-find --fiche prints it and the window's box shows it.
struct Item {
    // "code", "chapitre", "groupe", "catégorie", "subdivision", "type MCO/HAD", "profil SMR",
    // "type PSY", "dague", "astérisque", "comprend", "exclusion", "consigne", "note",
    // "définition", "texte", "avis HAS", "validité"; the fiche gives them in this order, but
    // for the act's place (its subdivisions come right after its chapter) and the type 3
    // heading's codes (a last "subdivision" run).
    std::string Kind;
    // The code, group or chapter the item comes from, as ATIH writes it (A06.4, A00-A09, I,
    // 01.01.01); for the code line, the code itself.
    std::string Source;
    std::string Text; // UTF-8, lines separated by '\n'
};
using FicheItems = std::vector<Item>;

class FicheWriter {
public:
    FicheWriter();
    ~FicheWriter();
    FicheWriter(const FicheWriter&) = delete;
    FicheWriter& operator=(const FicheWriter&) = delete;

    void AddClassification(const Classification& classification);
    void AddDiagnosis(const Diagnosis& diagnosis);
    void AddActTitle(const ActTitle& title);
    void AddAct(const Act& act);

    // The database whole, for the reference file it goes with. The bytes are the writer's own
    // in-memory file, lent without a copy (the store is the import's largest block): they stay
    // valid until the writer is destroyed, and Finish is called once. Throws
    // std::runtime_error with SQLite's message, std::bad_alloc without memory.
    std::string_view Finish(const ReferenceIdentity& reference, std::string_view referenceVersion);

private:
    struct Database;
    std::unique_ptr<Database> Database_;
};

class FicheStore {
public:
    enum class Status {
        Ready,
        Missing,        // no store beside the reference file
        Unreadable,     // cannot be opened or read, or is not SQLite
        Damaged,        // SQLite, but its check fails or its tables are not ours
        OtherSchema,    // another application's file, or another version of ours
        OtherReference, // made for another reference file
    };

    // Opens the store beside the reference file, read-only; never throws for what the file
    // holds. The reference file's identity is measured from the file itself.
    static FicheStore Open(const std::string& referenceName);
    // The same with the store's name and the identity given.
    static FicheStore Open(const std::string& storeName, const ReferenceIdentity& reference);

    FicheStore(FicheStore&&) noexcept;
    FicheStore& operator=(FicheStore&&) noexcept;
    ~FicheStore();

    Status State() const { return Status_; }
    // Why the notes are missing, in French and UTF-8, one sentence without its full stop that
    // names the store ("les notes manquent : CIM10.db a été fait pour un autre fichier (...)");
    // empty when ready (and for a missing store, where nothing is said).
    const std::string& Problem() const { return Problem_; }

    // The code's fiche: a code of CIM10.TXT with or without its dot (A064, A06.4), a CCAM code
    // with or without its extension; null when the store has none. Throws std::runtime_error
    // when the store fails while read, with a sentence as Problem's: a page damaged where the
    // open did not look (a quick check of the whole file at each open would cost as much as a
    // hundred lookups). Throws std::bad_alloc without memory.
    std::optional<FicheItems> Lookup(std::string_view code) const;

    // The open file and its statements, the store's own (StoreConnection.h).
    struct Connection;

private:
    FicheStore();
    std::unique_ptr<Connection> Connection_;
    Status Status_ = Status::Missing;
    std::string Problem_;
};

} // namespace Fiche
