#include "FicheStore.h"

#include "Ansi.h"
#include "ContentHash.h"
#include "FicheSchema.h"
#include "IoError.h"
#include "StoreConnection.h"
#include "StoreFile.h"

#include <array>
#include <cerrno>
#include <memory>
#include <new>

namespace {

using namespace Fiche;

constexpr std::string_view Missing = "les notes manquent : ";

// Closes what OpenForReading opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// A file the system could not open for want of memory is no fact about the file.
void OutOfMemoryIf(int errnoValue) {
    if (errnoValue == ENOMEM) {
        throw std::bad_alloc();
    }
}

std::string ErrnoText(int errnoValue) {
    return Ansi::ToUtf8(IoError::TextOfErrno(errnoValue));
}

// SQLite's file header: its first 100 bytes, integers big-endian.
constexpr std::size_t HeaderSize = 100;
constexpr std::string_view Magic{"SQLite format 3\0", 16};

std::uint32_t BigEndian(const unsigned char* at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

// The most a store's texts, statements and queries may take: far past what a real store holds
// (its longest text is a few thousand bytes), and far below what would exhaust memory.
constexpr std::array<std::pair<int, int>, 11> Limits = {{
    {SQLITE_LIMIT_LENGTH, 1'000'000},
    {SQLITE_LIMIT_SQL_LENGTH, 100'000},
    {SQLITE_LIMIT_COLUMN, 100},
    {SQLITE_LIMIT_EXPR_DEPTH, 50},
    {SQLITE_LIMIT_COMPOUND_SELECT, 4},
    {SQLITE_LIMIT_VDBE_OP, 25'000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 0},
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 10},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
}};

std::string HashText(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// A text of the file in a sentence: a version line's length at most, cut between characters.
std::string Shortened(std::string text) {
    constexpr std::size_t Longest = 200;
    if (text.size() > Longest) {
        std::size_t end = Longest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
        text += "…";
    }
    return text;
}

} // namespace

std::string Fiche::StoreNameFor(const std::string& referenceName) {
    const std::size_t folder = referenceName.find_last_of("/\\");
    const std::size_t base = folder == std::string::npos ? 0 : folder + 1;
    const std::size_t dot = referenceName.rfind('.');
    // A dot that starts the name (".cim") or sits in a folder's name is no extension's.
    if (dot == std::string::npos || dot <= base) {
        return referenceName + ".db";
    }
    return referenceName.substr(0, dot) + ".db";
}

std::string Fiche::ShownFileName(const std::string& name) {
    return StoreFile::ShownName(name);
}

Fiche::FicheStore::FicheStore() = default;
Fiche::FicheStore::FicheStore(FicheStore&&) noexcept = default;
Fiche::FicheStore& Fiche::FicheStore::operator=(FicheStore&&) noexcept = default;
Fiche::FicheStore::~FicheStore() = default;

Fiche::FicheStore Fiche::FicheStore::Open(const std::string& referenceName) {
    const std::string storeName = StoreNameFor(referenceName);
    FicheStore store;
    {
        const OpenFile file(StoreFile::OpenForReading(storeName));
        if (!file) {
            // Without a store nothing is said; any other refusal, Open tells below.
            if (errno == ENOENT) {
                return store;
            }
            OutOfMemoryIf(errno);
        }
    }
    ReferenceIdentity identity;
    const OpenFile reference(StoreFile::OpenForReading(referenceName));
    if (!reference) {
        OutOfMemoryIf(errno);
    }
    const std::optional<std::uint64_t> size =
        reference ? StoreFile::Size(reference.get()) : std::nullopt;
    bool measured = size.has_value();
    if (measured) {
        ContentHash hash;
        std::unique_ptr<char[]> block(new char[64 * 1024]);
        std::size_t count = 0;
        while ((count = std::fread(block.get(), 1, 64 * 1024, reference.get())) > 0) {
            hash.Update(std::string_view(block.get(), count));
            identity.Size += count;
        }
        measured = std::ferror(reference.get()) == 0;
        identity.Hash = hash.Value();
    }
    if (!measured) {
        store.Status_ = Status::Unreadable;
        store.Problem_ = std::string(Missing) + StoreFile::ShownName(referenceName) +
                         " ne se lit pas : " + StoreFile::ShownName(storeName) +
                         " ne peut pas lui être comparé";
        return store;
    }
    return Open(storeName, identity);
}

Fiche::FicheStore Fiche::FicheStore::Open(const std::string& storeName,
                                          const ReferenceIdentity& reference) {
    FicheStore store;
    const std::string shown = StoreFile::ShownName(storeName);
    const auto refuse = [&](Status status, const std::string& why) {
        store.Connection_.reset();
        store.Status_ = status;
        store.Problem_ = std::string(Missing) + shown + why;
        return std::move(store);
    };

    // The header tells a file that is no SQLite, another application's, another version's or
    // cut short, before SQLite reads any of it.
    unsigned char header[HeaderSize] = {};
    std::uint64_t fileSize = 0;
    {
        const OpenFile file(StoreFile::OpenForReading(storeName));
        if (!file) {
            if (errno == ENOENT) {
                return store;
            }
            OutOfMemoryIf(errno);
            if (errno == EISDIR) {
                return refuse(Status::Unreadable, " n'est pas un fichier");
            }
            return refuse(Status::Unreadable, " ne s'ouvre pas (" + ErrnoText(errno) + ")");
        }
        const std::optional<std::uint64_t> size = StoreFile::Size(file.get());
        if (!size) {
            return refuse(Status::Unreadable, " n'est pas un fichier");
        }
        fileSize = *size;
        const std::size_t read = std::fread(header, 1, HeaderSize, file.get());
        if (std::ferror(file.get()) != 0) {
            return refuse(Status::Unreadable, " ne se lit pas (" + ErrnoText(EIO) + ")");
        }
        if (fileSize == 0) {
            return refuse(Status::Unreadable, " est vide");
        }
        const std::string_view start(reinterpret_cast<const char*>(header),
                                     std::min(read, Magic.size()));
        if (!Magic.starts_with(start)) {
            return refuse(Status::Unreadable, " n'est pas une base SQLite");
        }
        if (read < HeaderSize) {
            return refuse(Status::Damaged, " est tronqué");
        }
    }
    if (static_cast<std::int32_t>(BigEndian(header + 68, 4)) != Schema::ApplicationId) {
        return refuse(Status::OtherSchema, " n'est pas un fichier de notes de Morvane");
    }
    if (const auto version = static_cast<std::int32_t>(BigEndian(header + 60, 4));
        version != Schema::UserVersion) {
        return refuse(Status::OtherSchema, " a été fait par une autre version de Morvane (schéma " +
                                               std::to_string(version) +
                                               ", celle-ci lit le schéma " +
                                               std::to_string(Schema::UserVersion) + ")");
    }
    // A file in WAL mode would have SQLite make its -wal and -shm files beside it, even to
    // read: a viewer writes nothing, and the writer never makes one.
    if (header[18] != 1 || header[19] != 1) {
        return refuse(Status::OtherSchema, " est en mode WAL, que Morvane ne lit pas");
    }
    std::uint32_t pageSize = BigEndian(header + 16, 2);
    pageSize = pageSize == 1 ? 65536 : pageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        return refuse(Status::Damaged,
                      " est endommagé (taille de page " + std::to_string(pageSize) + ")");
    }
    // The page count is the file's when the last writer wrote it (its change counter's copy
    // agrees), as every SQLite since 3.7.0 does.
    const std::uint64_t pageCount = BigEndian(header + 28, 4);
    if (fileSize % pageSize != 0 || (BigEndian(header + 24, 4) == BigEndian(header + 92, 4) &&
                                     fileSize < pageCount * pageSize)) {
        return refuse(Status::Damaged, " est tronqué");
    }

    store.Connection_ = std::make_unique<Connection>();
    Connection& connection = *store.Connection_;
    connection.ShownName = shown;
    const int code = sqlite3_open_v2(StoreFile::SqliteName(storeName).c_str(),
                                     &connection.Handle.Database, SQLITE_OPEN_READONLY, nullptr);
    if (code != SQLITE_OK) {
        if ((code & 0xFF) == SQLITE_NOMEM) {
            throw std::bad_alloc();
        }
        return refuse(Status::Unreadable,
                      std::string(" ne s'ouvre pas (") + sqlite3_errstr(code) + ")");
    }
    sqlite3* database = connection.Handle.Database;
    // SQLite's advice for a file that may have been made to harm: no schema that runs code,
    // no writes through the schema, nothing attached, and every size bounded.
    sqlite3_extended_result_codes(database, 1);
    sqlite3_db_config(database, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    for (const auto& [limit, value] : Limits) {
        sqlite3_limit(database, limit, value);
    }

    try {
        Statement(database, "PRAGMA cell_size_check = ON").Run();
        // Each table a lookup reads, as a table: a view or a virtual table of the same name
        // would run whatever its file says.
        std::set<std::string, std::less<>> tables;
        Statement listed(database, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                   "sql NOT LIKE 'CREATE VIRTUAL%'");
        while (listed.Step()) {
            tables.insert(listed.Text(0));
        }
        for (const std::string_view name : Schema::TableNames) {
            if (!tables.contains(name)) {
                return refuse(Status::Damaged,
                              " est endommagé (il n'a pas de table " + std::string(name) + ")");
            }
        }
        connection.Prepare();

        Statement source(database, "SELECT reference_size, reference_hash, reference_version "
                                   "FROM store_source");
        if (!source.Step()) {
            return refuse(Status::Damaged, " est endommagé (il ne dit pas pour quel fichier il a "
                                           "été fait)");
        }
        if (source.Integer(0) != static_cast<std::int64_t>(reference.Size) ||
            source.Text(1) != HashText(reference.Hash)) {
            const std::string version = Shortened(source.Text(2));
            return refuse(Status::OtherReference,
                          " a été fait pour un autre fichier" +
                              (version.empty() ? "" : " (" + version + ")"));
        }
        Statement kinds(database, "SELECT kind FROM inherited_kinds");
        while (kinds.Step()) {
            connection.InheritedKinds.insert(kinds.Text(0));
        }
    } catch (const SqliteError& error) {
        // A statement that does not prepare met tables that are not ours; a read that fails
        // otherwise, a file that cannot be read.
        const bool damaged = error.Damaged() || (error.Code() & 0xFF) == SQLITE_ERROR;
        return refuse(damaged ? Status::Damaged : Status::Unreadable,
                      std::string(damaged ? " est endommagé (" : " ne se lit pas (") +
                          error.what() + ")");
    }
    store.Status_ = Status::Ready;
    return store;
}
