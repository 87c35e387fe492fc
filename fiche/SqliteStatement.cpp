/*
 * Wraps SQLite's C API for the store's code. Statement owns one prepared statement, binds
 * parameters, steps it and reads columns, while ThrowSqliteError turns a failing result code into
 * an exception. Callers bind values, then call Step for rows or Run for statements without rows.
 * Run and a failing Step both reset, so the same statement can be bound again for the next row.
 */
#include "SqliteStatement.h"

#include <new>
#include <stdexcept>
#include <utility>

void Fiche::ThrowSqliteError(sqlite3* database, int code) {
    // An extended code keeps its primary code in the low byte, so the mask catches SQLITE_NOMEM
    // and its extended forms. The connection's message says more than sqlite3_errstr, which only
    // names the code.
    if ((code & 0xFF) == SQLITE_NOMEM) {
        throw std::bad_alloc();
    }
    throw SqliteError(code, database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(code));
}

Fiche::Statement::Statement(sqlite3* database, std::string_view sql) : Database_(database) {
    // The length is passed, so the text needs no NUL. PERSISTENT tells SQLite the statement will
    // be reused many times.
    const int code = sqlite3_prepare_v3(database, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &Statement_, nullptr);
    if (code != SQLITE_OK) {
        ThrowSqliteError(database, code);
    }
}

Fiche::Statement::~Statement() {
    sqlite3_finalize(Statement_);
}

// The source is left null, and sqlite3_finalize takes a null statement as a no-op.
Fiche::Statement::Statement(Statement&& other) noexcept
    : Database_(other.Database_), Statement_(std::exchange(other.Statement_, nullptr)) {}

Fiche::Statement& Fiche::Statement::operator=(Statement&& other) noexcept {
    // Swapping hands this object's previous statement to other, which finalizes it when destroyed.
    std::swap(Database_, other.Database_);
    std::swap(Statement_, other.Statement_);
    return *this;
}

Fiche::Statement& Fiche::Statement::Bind(int position, std::string_view text) {
    // SQLITE_TRANSIENT: the value is copied, as the caller's text may not outlive the step.
    // An empty view may have no data at all, which SQLite would bind as NULL.
    const int code = sqlite3_bind_text64(Statement_, position, text.empty() ? "" : text.data(),
                                         text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) {
        ThrowSqliteError(Database_, code);
    }
    return *this;
}

Fiche::Statement& Fiche::Statement::Bind(int position, std::int64_t value) {
    const int code = sqlite3_bind_int64(Statement_, position, value);
    if (code != SQLITE_OK) {
        ThrowSqliteError(Database_, code);
    }
    return *this;
}

bool Fiche::Statement::Step() {
    const int code = sqlite3_step(Statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Resetting before the throw leaves the statement ready to be bound and run again.
    sqlite3_reset(Statement_);
    ThrowSqliteError(Database_, code);
}

// Rows are discarded. Since the bindings are cleared, a parameter not bound before the next run is
// NULL.
void Fiche::Statement::Run() {
    while (Step()) {
    }
    Reset();
}

void Fiche::Statement::Reset() {
    sqlite3_reset(Statement_);
    sqlite3_clear_bindings(Statement_);
}

std::string Fiche::Statement::Text(int column) const {
    if (sqlite3_column_type(Statement_, column) == SQLITE_NULL) {
        return {}; // which no store of ours holds
    }
    const auto* text = sqlite3_column_text(Statement_, column);
    if (text == nullptr) {
        throw std::bad_alloc(); // the conversion to text found no memory
    }
    // sqlite3_column_bytes is read after sqlite3_column_text, so it gives the length of the UTF-8
    // text just converted.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(Statement_, column)));
}

std::int64_t Fiche::Statement::Integer(int column) const {
    // SQLite converts what the column holds; NULL gives 0.
    return sqlite3_column_int64(Statement_, column);
}
