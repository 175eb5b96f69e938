#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/Answers.h"
#include "server/Database.h"

namespace reference_service {

// Rows per page of the charts and both searches.
inline constexpr int ListPageSize = 10;

// Read-only views of the catalogue, shaped as the answers carry them.
class CatalogueQueries {
public:
    explicit CatalogueQueries(Database& database) : database_(database) {}

    Json banners();
    // The departments with their categories and sub-categories.
    Json departments();
    // Sections of a home page: {"count": all, "total": on this page, "data": [...]}.
    Json homePage(int page, int limit);
    std::optional<Json> sectionTiles(const std::string& sectionId);
    Json categoryTiles(const std::string& departmentId, const std::string& categoryId);
    Json subCategoryTiles(const std::string& departmentId, const std::string& subCategoryId);

    // "topRead", "lastRead" or "lastView"; {"total": rows on this page, "data": [...]}.
    Json chart(const std::string& type, std::int64_t memberId, int page);

    // The whole detail of a book; URLs start with `origin`.
    std::optional<Json> detail(const std::string& bookId, const std::string& origin);

    // Field search ("Semua", "Penulis", "Penerbit", "ISBN"): {"total_rows", "data": [tiles]}.
    Json fieldSearch(const std::string& field, const std::string& keyword, int page);
    // Phrase search in the books' page texts: {"total_rows", "data": [hits]}.
    Json sentenceSearch(const std::string& keyword, int page);

private:
    Database& database_;
};

// The text of an FTS5 query that matches `keyword` as one phrase, whatever it holds.
std::string phraseQuery(const std::string& keyword);

// Page text as HTML: escaped, line breaks as <br>, and the spans between the two marker
// characters wrapped in <mark>.
std::string markedPageHtml(const std::string& textWithMarkers, char open, char close);

}  // namespace reference_service
