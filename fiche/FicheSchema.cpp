/*
 * Holds the store's schema as two SQL scripts: Tables creates the tables that the lookup's
 * prepared statements read, and Indexes creates the indexes that serve those queries. The
 * diagnoses and acts tables are keyed by code without a rowid, so the exact lookups and the range
 * scans between two codes (Children, ActWithin) run on their primary key.
 */
#include "FicheSchema.h"

// Every text is UTF-8 and no column is ever NULL: an absent value is an empty text. Codes are
// written as ATIH writes them, but for diagnoses.code, which is CIM10.TXT's form (no dot).
const std::string_view Fiche::Schema::Tables = R"sql(
CREATE TABLE store_source (
    reference_size INTEGER NOT NULL,
    reference_hash TEXT NOT NULL,
    reference_version TEXT NOT NULL,
    classification_title TEXT NOT NULL,
    classification_version TEXT NOT NULL
);
CREATE TABLE classes (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    code TEXT NOT NULL,
    parent TEXT NOT NULL,
    label TEXT NOT NULL,
    usage TEXT NOT NULL
);
CREATE TABLE class_modifiers (
    class_id INTEGER NOT NULL REFERENCES classes(id),
    position INTEGER NOT NULL,
    modifier TEXT NOT NULL,
    excluded INTEGER NOT NULL
);
CREATE TABLE inherited_kinds (
    kind TEXT PRIMARY KEY
);
CREATE TABLE rubrics (
    id INTEGER PRIMARY KEY,
    class_id INTEGER NOT NULL REFERENCES classes(id),
    position INTEGER NOT NULL,
    kind TEXT NOT NULL,
    text TEXT NOT NULL
);
CREATE TABLE rubric_references (
    rubric_id INTEGER NOT NULL REFERENCES rubrics(id),
    position INTEGER NOT NULL,
    code TEXT NOT NULL,
    usage TEXT NOT NULL
);
CREATE TABLE diagnoses (
    code TEXT PRIMARY KEY,
    dotted_code TEXT NOT NULL,
    label TEXT NOT NULL,
    type TEXT NOT NULL,
    smr_profile TEXT NOT NULL,
    psy_type TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE acts (
    code TEXT PRIMARY KEY,
    label TEXT NOT NULL,
    subdivision TEXT NOT NULL,
    coding_hint TEXT NOT NULL,
    has_information TEXT NOT NULL,
    valid_from TEXT NOT NULL,
    valid_until TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE act_notes (
    act_code TEXT NOT NULL,
    position INTEGER NOT NULL,
    text TEXT NOT NULL
)
)sql";

// Each index follows a lookup's WHERE and ORDER BY: classes_by_code serves ClassByCode,
// classes_by_parent serves ModifierClasses, the (id, position) indexes give rubrics, modifiers,
// references and act notes in file order, and rubric_references_by_code serves Referring's search
// by code and usage.
const std::string_view Fiche::Schema::Indexes = R"sql(
CREATE INDEX classes_by_code ON classes (code, kind);
CREATE INDEX classes_by_parent ON classes (parent, kind);
CREATE INDEX class_modifiers_by_class ON class_modifiers (class_id, position);
CREATE INDEX rubrics_by_class ON rubrics (class_id, position);
CREATE INDEX rubric_references_by_rubric ON rubric_references (rubric_id, position);
CREATE INDEX rubric_references_by_code ON rubric_references (code, usage);
CREATE INDEX act_notes_by_act ON act_notes (act_code, position)
)sql";
