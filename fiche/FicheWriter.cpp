#include "FicheSchema.h"
#include "FicheStore.h"
#include "SqliteStatement.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

using namespace Fiche;

// sqlite3_exec runs each ';'-separated statement in turn, which Schema::Tables and Schema::Indexes
// need. The copy gives it the terminating NUL that a string_view may lack. A failure reaches
// ThrowSqliteError, which throws SqliteError or std::bad_alloc.
void Execute(sqlite3* database, std::string_view sql) {
    // Only the schema's own texts, never data.
    const std::string statements(sql);
    const int code = sqlite3_exec(database, statements.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        ThrowSqliteError(database, code);
    }
}

std::string DottedCode(std::string_view code) {
    // CIM10.TXT drops the dot that ATIH writes after the third character.
    std::string dotted(code);
    // Any code longer than three characters gains a dot at index 3: A064 becomes A06.4, while A00
    // and an empty code stay as they are.
    if (dotted.size() > 3) {
        dotted.insert(3, 1, '.');
    }
    return dotted;
}

// A CCAM title's parent: the number without its last part (01.01.02 -> 01.01); none for a
// chapter.
std::string_view TitleParent(std::string_view number) {
    const std::size_t dot = number.rfind('.');
    // A number without a dot (01) yields an empty view, which AddActTitle takes as the sign of a
    // chapter.
    return dot == std::string_view::npos ? std::string_view() : number.substr(0, dot);
}

// Sixteen zero-padded lowercase hex digits plus the NUL: 0x1f gives 000000000000001f.
// FicheStore::Open compares reference_hash with the same format, so the two must stay alike.
std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// Holds the connection, one prepared insert per table, and the classification's title and version,
// which AddClassification records and Finish writes into store_source.
struct Fiche::FicheWriter::Database {
    // The connection first, so that the statements are finalized before it closes.
    struct Connection {
        sqlite3* Handle = nullptr;
        ~Connection() { sqlite3_close_v2(Handle); }
    } Connection;
    Statement InsertClass;
    Statement InsertClassModifier;
    Statement InsertInheritedKind;
    Statement InsertRubric;
    Statement InsertReference;
    Statement InsertDiagnosis;
    Statement InsertAct;
    Statement InsertActNote;
    std::string ClassificationTitle;
    std::string ClassificationVersion;
    // Set at the start of Finish, so a second call throws even when the first failed partway.
    bool Finished = false;

    sqlite3* Handle() const { return Connection.Handle; }

    // Returns the new row's rowid, which the modifier and rubric rows take as class_id. Run resets
    // and clears the bindings, so each call binds all five values afresh.
    std::int64_t AddClass(std::string_view kind, std::string_view code, std::string_view parent,
                          std::string_view label, std::string_view usage) {
        InsertClass.Bind(1, kind).Bind(2, code).Bind(3, parent).Bind(4, label).Bind(5, usage);
        InsertClass.Run();
        return sqlite3_last_insert_rowid(Handle());
    }

    // Positions count from 0 within each class, and references from 0 within each rubric. A
    // preferred rubric's text is bound as an empty view, which Bind stores as '' rather than NULL.
    void AddRubrics(std::int64_t classId, const std::vector<Rubric>& rubrics) {
        std::int64_t position = 0;
        for (const Rubric& rubric : rubrics) {
            // The label's text is the class's (classes.label), kept once: its row keeps its
            // place and its references.
            InsertRubric.Bind(1, classId)
                .Bind(2, position++)
                .Bind(3, rubric.Kind)
                .Bind(4, rubric.Kind == "preferred" ? std::string_view() : rubric.Text);
            InsertRubric.Run();
            // Read before the references go in, since each of their inserts replaces the last
            // rowid.
            const std::int64_t rubricId = sqlite3_last_insert_rowid(Handle());
            std::int64_t referencePosition = 0;
            for (const Reference& reference : rubric.References) {
                InsertReference.Bind(1, rubricId)
                    .Bind(2, referencePosition++)
                    .Bind(3, reference.Code)
                    .Bind(4, reference.Usage);
                InsertReference.Run();
            }
        }
    }

    // The position comes by reference so that both lists share one numbering. Two ModifiedBy
    // entries and one ExcludeModifier entry give positions 0 and 1 with excluded 0, then 2 with
    // excluded 1.
    void AddModifiers(std::int64_t classId, const std::vector<std::string>& modifiers,
                      bool excluded, std::int64_t& position) {
        for (const std::string& modifier : modifiers) {
            InsertClassModifier.Bind(1, classId)
                .Bind(2, position++)
                .Bind(3, modifier)
                .Bind(4, std::int64_t{excluded});
            InsertClassModifier.Run();
        }
    }
};

namespace {

// The label a class is shown by: its preferred rubric's text.
std::string_view PreferredLabel(const std::vector<Rubric>& rubrics) {
    // The first preferred rubric wins. With none, the empty view is stored as ''. The view points
    // into the rubric's text, so it is used only while the record lives.
    for (const Rubric& rubric : rubrics) {
        if (rubric.Kind == "preferred") {
            return rubric.Text;
        }
    }
    return {};
}

} // namespace

// Database_ is made before the open, so a throw below still destroys the connection and closes any
// handle.
Fiche::FicheWriter::FicheWriter() : Database_(std::make_unique<Database>()) {
    // SQLite's in-memory file system: the database's pages are the file's bytes, which
    // sqlite3_serialize then gives without a copy of its own. A name without a leading '/' is
    // this connection's alone.
    const int code = sqlite3_open_v2("fiche", &Database_->Connection.Handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "memdb");
    if (code != SQLITE_OK) {
        ThrowSqliteError(Database_->Handle(), code);
    }
    sqlite3* database = Database_->Handle();
    sqlite3_extended_result_codes(database, 1);
    // These run before any table exists, as page_size takes effect only on an empty database.
    // application_id and user_version land in the header bytes that FicheStore::Open checks before
    // SQLite reads the file.
    Execute(database, "PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; "
                      "PRAGMA application_id = " +
                          std::to_string(Schema::ApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(Schema::UserVersion));
    // One transaction holds every insert until Finish's COMMIT.
    Execute(database, "BEGIN");
    Execute(database, Schema::Tables);
    Database_->InsertClass = Statement(
        database, "INSERT INTO classes (kind, code, parent, label, usage) VALUES (?, ?, ?, ?, ?)");
    Database_->InsertClassModifier = Statement(
        database,
        "INSERT INTO class_modifiers (class_id, position, modifier, excluded) VALUES (?, ?, ?, ?)");
    // OR IGNORE drops a kind that conflicts with a row already in the table, rather than failing
    // the import.
    Database_->InsertInheritedKind =
        Statement(database, "INSERT OR IGNORE INTO inherited_kinds (kind) VALUES (?)");
    Database_->InsertRubric = Statement(
        database, "INSERT INTO rubrics (class_id, position, kind, text) VALUES (?, ?, ?, ?)");
    Database_->InsertReference = Statement(
        database,
        "INSERT INTO rubric_references (rubric_id, position, code, usage) VALUES (?, ?, ?, ?)");
    // A code given twice keeps its first line, as CIM10.TXT does.
    Database_->InsertDiagnosis =
        Statement(database, "INSERT OR IGNORE INTO diagnoses (code, dotted_code, label, type, "
                            "smr_profile, psy_type) VALUES (?, ?, ?, ?, ?, ?)");
    Database_->InsertAct = Statement(
        database, "INSERT OR IGNORE INTO acts (code, label, subdivision, coding_hint, "
                  "has_information, valid_from, valid_until) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Database_->InsertActNote =
        Statement(database, "INSERT INTO act_notes (act_code, position, text) VALUES (?, ?, ?)");
}

Fiche::FicheWriter::~FicheWriter() = default;

// Each call overwrites the title and version, so store_source gets the last call's. Modifiers
// become classes without a parent; modifier classes take their modifier's code as parent.
void Fiche::FicheWriter::AddClassification(const Classification& classification) {
    Database& database = *Database_;
    database.ClassificationTitle = classification.Title;
    database.ClassificationVersion = classification.Version;
    for (const std::string& kind : classification.InheritedKinds) {
        database.InsertInheritedKind.Bind(1, kind);
        database.InsertInheritedKind.Run();
    }
    for (const Class& item : classification.Classes) {
        const std::int64_t id = database.AddClass(item.Kind, item.Code, item.SuperClass,
                                                  PreferredLabel(item.Rubrics), item.Usage);
        // Restarts at 0 for each class, shared by its two modifier lists.
        std::int64_t position = 0;
        database.AddModifiers(id, item.ModifiedBy, false, position);
        database.AddModifiers(id, item.ExcludeModifier, true, position);
        database.AddRubrics(id, item.Rubrics);
    }
    for (const Modifier& modifier : classification.Modifiers) {
        const std::int64_t id = database.AddClass(Schema::ClassKind::Modifier, modifier.Code, "",
                                                  PreferredLabel(modifier.Rubrics), "");
        database.AddRubrics(id, modifier.Rubrics);
    }
    for (const ModifierClass& modifierClass : classification.ModifierClasses) {
        const std::int64_t id = database.AddClass(
            Schema::ClassKind::ModifierClass, modifierClass.Code, modifierClass.Modifier,
            PreferredLabel(modifierClass.Rubrics), modifierClass.Usage);
        database.AddRubrics(id, modifierClass.Rubrics);
    }
}

void Fiche::FicheWriter::AddDiagnosis(const Diagnosis& diagnosis) {
    Statement& insert = Database_->InsertDiagnosis;
    // The code is kept both as given and dotted, so a lookup can match either form. The type is a
    // single character bound as a one-byte text.
    insert.Bind(1, diagnosis.Code)
        .Bind(2, DottedCode(diagnosis.Code))
        .Bind(3, diagnosis.Label)
        .Bind(4, std::string_view(&diagnosis.Type, 1))
        .Bind(5, diagnosis.SmrProfile)
        .Bind(6, diagnosis.PsyType);
    insert.Run();
}

void Fiche::FicheWriter::AddActTitle(const ActTitle& title) {
    const std::string_view parent = TitleParent(title.Number);
    // 01 becomes a chapter with an empty parent, and 01.01.02 a subdivision whose parent is 01.01.
    const std::int64_t id = Database_->AddClass(parent.empty() ? Schema::ClassKind::ActChapter
                                                               : Schema::ClassKind::ActSubdivision,
                                                title.Number, parent, title.Title, "");
    std::vector<Rubric> notes;
    // Each note becomes a rubric of kind note without references, stored like a classification's
    // rubrics.
    for (const std::string& note : title.Notes) {
        notes.push_back({"note", note, {}});
    }
    Database_->AddRubrics(id, notes);
}

void Fiche::FicheWriter::AddAct(const Act& act) {
    Statement& insert = Database_->InsertAct;
    // Only the last subdivision is stored; with none, the column holds ''.
    insert.Bind(1, act.Code)
        .Bind(2, act.Label)
        .Bind(3, act.Subdivisions.empty() ? std::string_view() : act.Subdivisions.back())
        .Bind(4, act.CodingHint)
        .Bind(5, act.HasInformation)
        .Bind(6, act.ValidFrom)
        .Bind(7, act.ValidUntil);
    insert.Run();
    std::int64_t position = 0;
    // Notes are numbered from 0 per act and keyed by the act's code.
    for (const std::string& note : act.Notes) {
        Database_->InsertActNote.Bind(1, act.Code).Bind(2, position++).Bind(3, note);
        Database_->InsertActNote.Run();
    }
}

std::string_view Fiche::FicheWriter::Finish(const ReferenceIdentity& reference,
                                            std::string_view referenceVersion) {
    Database& database = *Database_;
    if (database.Finished) {
        throw std::logic_error("FicheWriter::Finish called twice");
    }
    database.Finished = true;
    sqlite3* handle = database.Handle();
    Statement source(handle, "INSERT INTO store_source (reference_size, reference_hash, "
                             "reference_version, classification_title, classification_version) "
                             "VALUES (?, ?, ?, ?, ?)");
    // The size is stored as a signed integer, the same cast FicheStore::Open applies before
    // comparing.
    source.Bind(1, static_cast<std::int64_t>(reference.Size))
        .Bind(2, Hex(reference.Hash))
        .Bind(3, referenceVersion)
        .Bind(4, database.ClassificationTitle)
        .Bind(5, database.ClassificationVersion);
    source.Run();
    // The indexes are built after the last row is in and before the commit.
    Execute(handle, Schema::Indexes);
    Execute(handle, "COMMIT");

    sqlite3_int64 size = 0;
    // With SQLITE_SERIALIZE_NOCOPY, SQLite returns the in-memory database's own buffer rather than
    // a copy. It stays valid while the connection lives and the database is unchanged.
    unsigned char* bytes = sqlite3_serialize(handle, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (bytes == nullptr) {
        // The in-memory file system lends its file whole; only a build without it would not.
        throw std::runtime_error("SQLite does not lend the in-memory database's bytes");
    }
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}
