#pragma once

// What the reference service holds of its books and loans, read from its database: the books on
// the shelf, the open loans, a returned loan's page and the documents stored with a loan.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceAnswer.h"
#include "tests/app/ServiceDatabase.h"

namespace library::testing {

// The ids of the books with at least `copies` on the shelf, in id order.
inline std::vector<std::string> booksInStock(const std::filesystem::path& database, int copies) {
    std::vector<std::string> ids;
    for (const auto& row : query(database, "SELECT id FROM books WHERE stok >= " +
                                               std::to_string(copies) + " ORDER BY id")) {
        ids.push_back(row.at(0));
    }
    return ids;
}

inline int openLoanCount(const std::filesystem::path& database) {
    return static_cast<int>(
        query(database, "SELECT id FROM loans WHERE returned_at IS NULL").size());
}

// The page a returned loan ended at; none while the loan is open.
inline std::optional<int> returnedPage(const std::filesystem::path& database,
                                       const std::string& loan) {
    const auto rows = query(
        database, "SELECT page_index FROM loans WHERE returned_at IS NOT NULL AND id = " + loan);
    return rows.empty() ? std::nullopt : std::optional<int>(std::stoi(rows[0][0]));
}

// The latest document of that kind ("annotations", "copied_texts") stored with the loan.
inline std::optional<Json> storedDocument(const std::filesystem::path& database,
                                          const std::string& loan, const std::string& kind) {
    const auto rows = query(database, "SELECT body FROM member_documents WHERE loan_id = " + loan +
                                          " AND kind = '" + kind + "' ORDER BY id DESC");
    return rows.empty() ? std::nullopt : std::optional<Json>(Json::parse(rows[0][0]));
}

}  // namespace library::testing
