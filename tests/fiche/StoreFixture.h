#pragma once

// A small classification, release file and workbook for the store's tests, shaped as ATIH's
// files are: a chapter with nested blocks, a heading of every rubric kind, a dagger and its
// asterisk, E10's fourth characters through a modifier, and acts under titles with notes. The
// tests change what they need before writing it.

#include "FicheRecords.h"
#include "FicheStore.h"

#include <ostream>
#include <string>
#include <vector>

struct StoreFixture {
    StoreFixture();

    Fiche::Classification Classification;
    std::vector<Fiche::Diagnosis> Diagnoses;
    std::vector<Fiche::ActTitle> Titles;
    std::vector<Fiche::Act> Acts;
    Fiche::ReferenceIdentity Reference{1234, 0x0123456789abcdefULL};
    std::string ReferenceVersion = "CIM-10 FR et CCAM importées le 12/03/2026";

    // The store's bytes, as the import would write them.
    std::string Bytes() const;
};

// The store's bytes with the first page of a table damaged: a file that opens, and whose
// lookups fail where they read that table.
std::string WithDamagedTable(const std::string& bytes, const char* table);

// A fiche as lines "kind|source|text", for readable comparisons.
std::vector<std::string> Lines(const Fiche::FicheItems& items);

namespace Fiche {
// An item as one of those lines, when a test fails.
void PrintTo(const Item& item, std::ostream* stream);
} // namespace Fiche
