#pragma once

// What an open store holds: the read-only connection and the statements that a lookup runs,
// prepared once when the store is opened.

#include "FicheStore.h"
#include "SqliteStatement.h"

#include <set>
#include <string>

namespace Fiche {

struct FicheStore::Connection {
    // The handle first, so that the statements are finalized before it closes.
    struct Handle {
        sqlite3* Database = nullptr;
        ~Handle() { sqlite3_close_v2(Database); }
    } Handle;
    std::string ShownName; // the store's name, UTF-8, for messages

    Statement Diagnosis;       // code -> dotted_code, label, type, smr_profile, psy_type
    Statement Act;             // code -> the act's columns
    Statement ActWithin;       // (low, high) -> the first act between them
    Statement ClassByCode;     // (code, kind) -> id, kind, code, parent, label, usage
    Statement ModifierClasses; // modifier -> id, code, label, usage
    Statement ClassModifiers;  // class id -> modifier, excluded
    Statement Rubrics;         // class id -> kind, text
    Statement References;      // class id -> code, usage
    Statement Referring;       // code -> the categories whose rubrics name it as an asterisk
    Statement Children;        // (low, high) -> code, dotted_code, label
    Statement ActNotes;        // act code -> text
    std::set<std::string, std::less<>> InheritedKinds;

    void Prepare();
};

} // namespace Fiche
