/*
 * Wraps the SQLite C interface so that handles free themselves and failures become DatabaseError.
 * A Database hands out Statements, which are bound, stepped and read by column; a Transaction
 * brackets several of them. Only execute() takes the lock itself, so callers of the rest hold
 * lock() from prepare until the last column is read.
 */
#include "server/Database.h"

namespace reference_service {

namespace {

[[noreturn]] void fail(sqlite3* connection, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(connection));
}

}  // namespace

Database::Database(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(
        file.string().c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Ownership is taken before the result is checked: SQLite usually returns a handle even when
    // opening fails, and it must stay open for the error text and be closed afterwards.
    connection_.reset(raw);
    if (result != SQLITE_OK) {
        fail(raw, "cannot open database " + file.string());
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(raw, 5000);
    execute("PRAGMA foreign_keys = ON");
    // One writer process; WAL with normal syncing keeps a commit cheap and still crash-safe.
    execute("PRAGMA journal_mode = WAL");
    execute("PRAGMA synchronous = NORMAL");
}

void Database::execute(std::string_view sql) {
    const auto guard = lock();
    char* error = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string script(sql);
    if (sqlite3_exec(connection_.get(), script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("SQL script failed: " + message);
    }
}

Statement Database::prepare(std::string_view sql) {
    return Statement(connection_.get(), sql);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(connection_.get());
}

int Database::changes() const {
    return sqlite3_changes(connection_.get());
}

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        fail(connection, "cannot prepare statement");
    }
    statement_.reset(raw);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before
    // step().
    if (sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(connection_, "cannot bind text");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(statement_.get(), index, number) != SQLITE_OK) {
        fail(connection_, "cannot bind integer");
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(statement_.get(), index) != SQLITE_OK) {
        fail(connection_, "cannot bind null");
    }
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail(connection_, "statement failed");
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(statement_.get());
    // A reset alone keeps the old parameters; clearing sets them to NULL, so each one must be
    // bound again.
    sqlite3_clear_bindings(statement_.get());
}

std::string Statement::text(int column) const {
    // The text is fetched before its size because the fetch may convert the value. NULL reads as
    // an empty string; isNull() tells them apart.
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size))
                 : std::string();
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

Transaction::Transaction(Database& database) : database_(database) {
    // Takes the write lock at once, so waiting happens here and not halfway through the work.
    database_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            database_.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing more can be done while unwinding; SQLite rolls back on close anyway.
        }
    }
}

void Transaction::commit() {
    database_.execute("COMMIT");
    // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace reference_service
