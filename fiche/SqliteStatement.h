#pragma once

// One prepared statement, finalized with its owner, with its values bound by position and its
// columns read as UTF-8 texts. Every failure throws SqliteError with SQLite's message,
// std::bad_alloc when SQLite ran out of memory: the store's classes turn them into their own.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Fiche {

// What SQLite said, with its result code, so that a reader can tell a damaged file from one
// that fails to be read.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const char* message) : std::runtime_error(message), Code_(code) {}
    int Code() const { return Code_; }
    bool Damaged() const {
        return (Code_ & 0xFF) == SQLITE_CORRUPT || (Code_ & 0xFF) == SQLITE_NOTADB;
    }

private:
    int Code_;
};

// Throws SqliteError for the connection's last error, std::bad_alloc for a want of memory.
[[noreturn]] void ThrowSqliteError(sqlite3* database, int code);

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* database, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    Statement& Bind(int position, std::string_view text);
    Statement& Bind(int position, std::int64_t value);
    // One row more: false at the end.
    bool Step();
    // Steps a statement that gives no row, and readies it for the next values.
    void Run();
    void Reset();

    std::string Text(int column) const;
    std::int64_t Integer(int column) const;

private:
    sqlite3* Database_ = nullptr;
    sqlite3_stmt* Statement_ = nullptr;
};

} // namespace Fiche
