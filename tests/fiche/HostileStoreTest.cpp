#include "ContentHash.h"
#include "FicheSchema.h"
#include "FicheStore.h"
#include "StoreFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Fiche::FicheStore;
using Status = FicheStore::Status;

// Runs SQL on a store's bytes through SQLite itself and gives the bytes back.
std::string Edited(const std::string& bytes, const char* sql) {
    TempDirectory directory;
    const std::string name = directory.Write("edited.db", bytes);
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(name.c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A real SQLite file of no application of ours.
std::string OtherApplicationsFile() {
    return Edited("", "CREATE TABLE diagnoses (code TEXT); INSERT INTO diagnoses VALUES ('A00')");
}

std::string WithHeaderInteger(std::string bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    }
    return bytes;
}

struct HostileCase {
    const char* Name;
    std::function<std::string(const std::string& store)> Made; // from a good store's bytes
    Status Expected;
    const char* Why; // what follows "les notes manquent : <store>"
};

void PrintTo(const HostileCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class HostileStoreTest : public testing::TestWithParam<HostileCase> {};

// Whatever the file beside the reference holds, opening it gives a status and a sentence that
// names the store and says why, never a crash, and no fiche.
TEST_P(HostileStoreTest, RefusedWithItsReason) {
    const StoreFixture fixture;
    TempDirectory directory;
    const std::string name = directory.Write("CIM10.db", GetParam().Made(fixture.Bytes()));
    const FicheStore store = FicheStore::Open(name, fixture.Reference);
    EXPECT_EQ(store.State(), GetParam().Expected);
    EXPECT_EQ(store.Problem(), "les notes manquent : " + name + GetParam().Why);
    EXPECT_EQ(store.Lookup("A06"), std::nullopt);
    // Nothing is made beside it, whatever its header asks of SQLite.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"CIM10.db"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileStoreTest,
    testing::Values(
        HostileCase{"zero_bytes", [](const std::string&) { return std::string(); },
                    Status::Unreadable, " est vide"},
        HostileCase{"not_sqlite",
                    [](const std::string&) { return std::string("v2024\r\nCat Code\tLibell\xE9"); },
                    Status::Unreadable, " n'est pas une base SQLite"},
        HostileCase{"cut_inside_the_header",
                    [](const std::string& bytes) { return bytes.substr(0, 60); }, Status::Damaged,
                    " est tronqué"},
        HostileCase{"cut_by_whole_pages",
                    [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); },
                    Status::Damaged, " est tronqué"},
        HostileCase{"cut_inside_a_page",
                    [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 100); },
                    Status::Damaged, " est tronqué"},
        HostileCase{"another_applications_sqlite",
                    [](const std::string&) { return OtherApplicationsFile(); }, Status::OtherSchema,
                    " n'est pas un fichier de notes de Morvane"},
        HostileCase{"our_file_of_another_version",
                    [](const std::string& bytes) {
                        return WithHeaderInteger(bytes, 60, Fiche::Schema::UserVersion + 1);
                    },
                    Status::OtherSchema,
                    " a été fait par une autre version de Morvane (schéma 2, celle-ci lit le "
                    "schéma 1)"},
        HostileCase{"our_file_in_wal_mode",
                    [](const std::string& bytes) {
                        std::string wal = bytes;
                        wal[18] = wal[19] = 2;
                        return wal;
                    },
                    Status::OtherSchema, " est en mode WAL, que Morvane ne lit pas"},
        HostileCase{"a_table_missing",
                    [](const std::string& bytes) { return Edited(bytes, "DROP TABLE act_notes"); },
                    Status::Damaged, " est endommagé (il n'a pas de table act_notes)"},
        HostileCase{"a_view_in_a_tables_place",
                    [](const std::string& bytes) {
                        return Edited(bytes, "DROP TABLE diagnoses; CREATE VIEW diagnoses AS "
                                             "SELECT code, '' AS dotted_code FROM acts");
                    },
                    Status::Damaged, " est endommagé (il n'a pas de table diagnoses)"},
        HostileCase{"a_column_missing",
                    [](const std::string& bytes) {
                        return Edited(bytes, "ALTER TABLE acts DROP COLUMN valid_until");
                    },
                    Status::Damaged, " est endommagé (no such column: valid_until)"},
        HostileCase{
            "without_its_reference_row",
            [](const std::string& bytes) { return Edited(bytes, "DELETE FROM store_source"); },
            Status::Damaged, " est endommagé (il ne dit pas pour quel fichier il a été fait)"},
        HostileCase{"schema_page_damaged",
                    [](const std::string& bytes) {
                        std::string damaged = bytes;
                        std::fill(damaged.begin() + 100, damaged.begin() + 4096, '\xFF');
                        return damaged;
                    },
                    Status::Damaged, " est endommagé (database disk image is malformed)"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.Name; });

// A store made for another reference file shows none of its notes, and names what it was
// made from.
TEST(OtherReference, StoreOfAnotherFileIsRefused) {
    const StoreFixture fixture;
    TempDirectory directory;
    const std::string name = directory.Write("CIM10.db", fixture.Bytes());
    for (const Fiche::ReferenceIdentity other :
         {Fiche::ReferenceIdentity{fixture.Reference.Size + 1, fixture.Reference.Hash},
          Fiche::ReferenceIdentity{fixture.Reference.Size, fixture.Reference.Hash ^ 1}}) {
        const FicheStore store = FicheStore::Open(name, other);
        EXPECT_EQ(store.State(), Status::OtherReference);
        EXPECT_EQ(store.Problem(), "les notes manquent : " + name +
                                       " a été fait pour un autre fichier (CIM-10 FR et CCAM "
                                       "importées le 12/03/2026)");
        EXPECT_EQ(store.Lookup("A06"), std::nullopt);
    }
}

// The version line comes from the file: a long one is cut, between characters, so that the
// sentence stays a line's.
TEST(OtherReference, LongVersionLineIsCutBetweenCharacters) {
    StoreFixture fixture;
    fixture.ReferenceVersion = "v" + std::string(300, 'e');
    fixture.ReferenceVersion.replace(199, 2, "é");
    TempDirectory directory;
    const std::string name = directory.Write("CIM10.db", fixture.Bytes());
    const FicheStore store = FicheStore::Open(name, Fiche::ReferenceIdentity{});
    EXPECT_EQ(store.Problem(), "les notes manquent : " + name +
                                   " a été fait pour un autre fichier (v" + std::string(198, 'e') +
                                   "…)");
}

// Classes whose parents loop, as only a made-up file could have them: the fiche still ends,
// each class in its place once.
TEST(HostileContent, LoopingParentsEndTheFiche) {
    StoreFixture fixture;
    fixture.Classification.Classes = {
        {"X01", "category", "X00-X09", "", {}, {}, {{"preferred", "Boucle", {}}}},
        {"X00-X09", "block", "X01", "", {}, {}, {{"preferred", "Groupe en boucle", {}}}},
        {"Y01", "category", "Y01", "", {}, {}, {{"preferred", "Son propre parent", {}}}},
    };
    fixture.Diagnoses = {{"X01", "Boucle", '0', "", ""}, {"Y01", "Son propre parent", '0', "", ""}};
    TempDirectory directory;
    const std::string name = directory.Write("CIM10.db", fixture.Bytes());
    const FicheStore store = FicheStore::Open(name, fixture.Reference);
    ASSERT_TRUE(store.Lookup("X01").has_value());
    EXPECT_EQ(
        Lines(*store.Lookup("X01")),
        (std::vector<std::string>{"code|X01|Boucle", "groupe|X00-X09|X00-X09 Groupe en boucle",
                                  "type MCO/HAD|X01|Type 0 : pas de restriction"}));
    ASSERT_TRUE(store.Lookup("Y01").has_value());
    EXPECT_EQ(Lines(*store.Lookup("Y01")),
              (std::vector<std::string>{"code|Y01|Son propre parent",
                                        "type MCO/HAD|Y01|Type 0 : pas de restriction"}));
}

// A text past what a store may hold is refused when read, as a store that cannot be read.
TEST(HostileContent, TextPastTheBoundFailsTheLookup) {
    StoreFixture fixture;
    fixture.Acts[1].Notes = {std::string(2'000'000, 'x')};
    TempDirectory directory;
    const std::string name = directory.Write("CIM10.db", fixture.Bytes());
    const FicheStore store = FicheStore::Open(name, fixture.Reference);
    ASSERT_EQ(store.State(), Status::Ready);
    try {
        store.Lookup("AHLA002-01");
        ADD_FAILURE() << "a text past the bound was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "les notes manquent : " + name + " ne se lit pas (string or blob too big)");
    }
    EXPECT_TRUE(store.Lookup("AAQP007").has_value());
}

// A page of a table that only a lookup reads, damaged: the store opens, and the lookup fails
// with a sentence that names the store, as an exception the viewer shows.
TEST(DamagedPage, LookupThatReadsItFailsWithItsMessage) {
    const StoreFixture fixture;
    TempDirectory directory;
    const std::string name =
        directory.Write("CIM10.db", WithDamagedTable(fixture.Bytes(), "rubrics"));
    const FicheStore store = FicheStore::Open(name, fixture.Reference);
    ASSERT_EQ(store.State(), Status::Ready) << store.Problem();
    try {
        store.Lookup("A06");
        ADD_FAILURE() << "the damaged page was read without an error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "les notes manquent : " + name +
                      " est endommagé (database disk image is malformed)");
    }
    // The tables that the page does not hold still read.
    EXPECT_TRUE(store.Lookup("AHLA002-01").has_value());
}

// Beside a reference file, the store is the one made for its bytes: a reference changed by one
// byte refuses it, and a store without its reference cannot be compared.
TEST(BesideTheReference, MeasuresTheReferenceFile) {
    TempDirectory directory;
    const std::string reference = directory.Write("CIM10.TXT", "v2024\r\nC A064\tAbc\xE8s\r\n");
    EXPECT_EQ(FicheStore::Open(reference).State(), Status::Missing);
    EXPECT_EQ(FicheStore::Open(reference).Problem(), "");

    StoreFixture fixture;
    ContentHash hash;
    hash.Update("v2024\r\nC A064\tAbc\xE8s\r\n");
    fixture.Reference = {std::filesystem::file_size(reference), hash.Value()};
    const std::string store = directory.Write("CIM10.db", fixture.Bytes());
    EXPECT_EQ(FicheStore::Open(reference).State(), Status::Ready);

    directory.Write("CIM10.TXT", "v2024\r\nC A064\tAbc\xE8S\r\n");
    EXPECT_EQ(FicheStore::Open(reference).State(), Status::OtherReference);

    std::filesystem::remove(reference);
    const FicheStore alone = FicheStore::Open(reference);
    EXPECT_EQ(alone.State(), Status::Unreadable);
    EXPECT_EQ(alone.Problem(), "les notes manquent : " + reference + " ne se lit pas : " + store +
                                   " ne peut pas lui être comparé");
}

// A folder in the store's place is no store.
TEST(BesideTheReference, FolderInTheStoresPlace) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.Path() / "CIM10.db");
    const FicheStore store =
        FicheStore::Open(directory.File("CIM10.db"), Fiche::ReferenceIdentity{});
    EXPECT_EQ(store.State(), Status::Unreadable);
    EXPECT_EQ(store.Problem(),
              "les notes manquent : " + directory.File("CIM10.db") + " n'est pas un fichier");
}

} // namespace
