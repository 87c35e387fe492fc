// The SQLite that the Windows build compiles from Debian's sources, as the fiche's store uses
// it: a database made in memory, handed over as bytes, written to a file whose name has accents
// and opened read-only from it, with the options the store counts on.

#include "TempDirectory.h"
#include "WindowsText.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

struct CloseConnection {
    void operator()(sqlite3* connection) const { sqlite3_close(connection); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Two-byte, three-byte and Windows-1252-less characters, as a CCAM label may hold them.
const std::string Label = "\xC3\x89lectrocardiographie \xE2\x89\xA5 12 d\xC3\xA9rivations, "
                          "\xC5\x93"
                          "d\xC3\xA8me \xE2\x82\xAC";
const int LabelCharacters = 46;

Connection Open(const std::string& name, int flags) {
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(name.c_str(), &connection, flags, nullptr);
    Connection owned(connection);
    EXPECT_EQ(status, SQLITE_OK) << name << ": " << sqlite3_errstr(status);
    return status == SQLITE_OK ? std::move(owned) : Connection();
}

Statement Prepare(sqlite3* connection, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(connection);
    return Statement(statement);
}

// The first column of the first row, or the error's message.
std::string Answer(sqlite3* connection, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr) != SQLITE_OK) {
        return std::string("error: ") + sqlite3_errmsg(connection);
    }
    const Statement statement(raw);
    const int status = sqlite3_step(statement.get());
    if (status == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement.get(), 0);
        return text == nullptr ? "(null)" : reinterpret_cast<const char*>(text);
    }
    return status == SQLITE_DONE ? "(no row)" : std::string("error: ") + sqlite3_errmsg(connection);
}

// The label of the one act, checked to be held as UTF-8 text of its characters.
std::string LabelOf(sqlite3* connection, const char* code) {
    const Statement select =
        Prepare(connection, "SELECT label, length(label) FROM act WHERE code = ?1");
    if (!select) {
        return "(no statement)";
    }
    sqlite3_bind_text(select.get(), 1, code, -1, SQLITE_STATIC);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return "(no row)";
    }
    EXPECT_EQ(sqlite3_column_type(select.get(), 0), SQLITE_TEXT);
    EXPECT_EQ(sqlite3_column_int(select.get(), 1), LabelCharacters);
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
}

// A database of one act, made in memory as the store's writer makes it, as its file's bytes.
std::string OneActDatabase() {
    const Connection made = Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!made) {
        return {};
    }
    EXPECT_EQ(Answer(made.get(), "CREATE TABLE act (code TEXT PRIMARY KEY, label TEXT NOT NULL)"),
              "(no row)");
    const Statement insert = Prepare(made.get(), "INSERT INTO act (code, label) VALUES (?1, ?2)");
    sqlite3_bind_text(insert.get(), 1, "DEQP003", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 2, Label.data(), static_cast<int>(Label.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(insert.get()), SQLITE_DONE) << sqlite3_errmsg(made.get());

    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(made.get(), "main", &size, 0);
    if (bytes == nullptr) {
        ADD_FAILURE() << "sqlite3_serialize gave nothing";
        return {};
    }
    std::string file(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return file;
}

TEST(WindowsSqlite, ARowWithAccentsComesBackThroughItsSerializedBytes) {
    const std::string file = OneActDatabase();
    ASSERT_GE(file.size(), 512u);
    EXPECT_EQ(file.compare(0, 16, std::string("SQLite format 3", 16)), 0);

    // Handed to another connection, which owns a copy in SQLite's memory.
    const Connection other = Open(":memory:", SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other);
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(file.size()));
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, file.data(), file.size());
    const auto size = static_cast<sqlite3_int64>(file.size());
    ASSERT_EQ(sqlite3_deserialize(other.get(), "main", copy, size, size,
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY),
              SQLITE_OK)
        << sqlite3_errmsg(other.get());
    EXPECT_EQ(LabelOf(other.get(), "DEQP003"), Label);
    EXPECT_EQ(LabelOf(other.get(), "AHQP001"), "(no row)");
}

// SQLite takes UTF-8 names and opens the file by its UTF-16 name: a name made in the ANSI code
// page would find no file, or another.
TEST(WindowsSqlite, AFileWithAnAccentedNameOpensReadOnly) {
    const TempDirectory folder;
    const fs::path path = folder.Path() / L"Fiche d'\u00E9t\u00E9.db";
    const std::string file = OneActDatabase();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        ASSERT_TRUE(out.flush());
    }
    const std::string name = WindowsText::Utf8FromWide(path.wstring());

    const Connection store = Open(name, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(store);
    EXPECT_EQ(LabelOf(store.get(), "DEQP003"), Label);
    EXPECT_EQ(Answer(store.get(), "DELETE FROM act"),
              "error: attempt to write a readonly database");
    EXPECT_EQ(sqlite3_extended_errcode(store.get()), SQLITE_READONLY);

    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
}

TEST(WindowsSqlite, AMissingFileIsNotMadeByAReadOnlyOpen) {
    const TempDirectory folder;
    const fs::path path = folder.Path() / L"Absente \u00E9t\u00E9.db";
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(WindowsText::Utf8FromWide(path.wstring()).c_str(),
                                       &connection, SQLITE_OPEN_READONLY, nullptr);
    const Connection owned(connection);
    EXPECT_EQ(status, SQLITE_CANTOPEN);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// What the store counts on from the library's build, read from a fresh connection.
struct OptionCase {
    const char* name;
    const char* sql;
    const char* answer;
};

void PrintTo(const OptionCase& option, std::ostream* out) {
    *out << option.name;
}

class WindowsSqliteOption : public testing::TestWithParam<OptionCase> {};

TEST_P(WindowsSqliteOption, AsBuilt) {
    const Connection connection = Open(":memory:", SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(connection);
    EXPECT_EQ(Answer(connection.get(), GetParam().sql), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Build, WindowsSqliteOption,
    testing::Values(OptionCase{"double_quotes_make_a_name_never_a_string", "SELECT \"DEQP003\"",
                               "error: no such column: DEQP003"},
                    OptionCase{"no_extension_can_be_loaded", "SELECT load_extension('extension')",
                               "error: no such function: load_extension"},
                    OptionCase{"two_threads_may_each_hold_a_connection",
                               "SELECT sqlite_compileoption_used('THREADSAFE=2')", "1"},
                    OptionCase{"deleted_content_is_overwritten_as_linux_builds_it",
                               "PRAGMA secure_delete", "1"},
                    OptionCase{"foreign_keys_are_off_as_linux_builds_it", "PRAGMA foreign_keys",
                               "0"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

} // namespace
