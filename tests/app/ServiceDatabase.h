/*
 * Reads and changes an SQLite database file for tests. Each function opens its own connection and
 * closes it before returning, so no lock is held between calls. Errors become non-fatal test
 * failures and the caller carries on, so check the number of rows before indexing them.
 */
#pragma once

// Rows of the reference service's database, read beside the running service.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace library::testing {

inline std::vector<std::vector<std::string>> query(const std::filesystem::path& database,
                                                   const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << database;
        return rows;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text = sqlite3_column_text(statement, column);
                // SQL NULL and empty text both become an empty string.
                row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
            }
            rows.push_back(std::move(row));
        }
    }
    // Must come before the close, which SQLite refuses while a statement is open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Changes the service's data under it, as an administrator of the library would.
inline void execute(const std::filesystem::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without the create flag, a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << database;
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << (error == nullptr ? "?" : error);
    }
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace library::testing
