/*
 * Reads the catalogue from the database and shapes the rows into the JSON that the endpoints send.
 * Each CatalogueQueries method takes the database's lock before it prepares a statement and holds
 * it until its rows are read, so the helpers that step through a statement rely on their caller
 * for the lock. Lists of books share one set of columns and one reader, which have to change
 * together. The sentence search runs in three steps: the keyword becomes a quoted phrase, FTS5
 * marks the hits with control characters, and these become HTML after the text is escaped.
 */
#include "server/CatalogueQueries.h"

#include <map>
#include <vector>

namespace reference_service {

namespace {

// The columns of a book tile, in the order tileFrom() reads them.
constexpr const char* TileColumns =
    "b.id, b.cover_file, b.judul, b.penulis, b.stok, b.qty, b.nilai_rate";

// Reads by position, so a column added to TileColumns in the middle shifts everything after it.
// Extra columns belong behind the tile's, from index 7 on, as chart() does.
Json tileFrom(const Statement& row) {
    return Json{
        {"id_konten", row.text(0)},     {"img", row.text(1)},     {"judul", row.text(2)},
        {"penulis", row.text(3)},       {"stok", row.integer(4)}, {"qty", row.integer(5)},
        {"nilai_rate", row.integer(6)},
    };
}

Json tilesOf(Statement& query) {
    // Starting from an array makes a query without rows answer with an empty list instead of null.
    Json tiles = Json::array();
    while (query.step()) {
        tiles.push_back(tileFrom(query));
    }
    return tiles;
}

std::int64_t offsetOf(int page, int pageSize) {
    // Pages count from 1: page 1 starts at row 0, and page 3 with 10 rows a page starts at row 20.
    // Widening before the multiplication keeps the product from overflowing an int.
    return static_cast<std::int64_t>(page - 1) * pageSize;
}

// LIKE pattern that finds `text` anywhere, with LIKE's own wildcards taken literally.
std::string containsPattern(const std::string& text) {
    std::string pattern = "%";
    for (const char c : text) {
        // The backslash escapes itself as well, and it has this meaning only because the
        // conditions in fieldSearch() say ESCAPE '\'. The keyword 50% becomes %50\%%, which finds
        // the text "50%" and not just any 50.
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

// Works byte by byte. The bytes of a multi-byte UTF-8 character never equal one of these ASCII
// characters, so they pass through the default case unchanged.
std::string escapeHtml(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        case '\n':
            return "<br>";
        default:
            return std::string(1, c);
    }
}

}  // namespace

Json CatalogueQueries::banners() {
    const auto guard = database_.lock();
    auto query = database_.prepare("SELECT img, url_link FROM banners ORDER BY id");
    Json list = Json::array();
    while (query.step()) {
        list.push_back(Json{{"img", query.text(0)},
                            {"url_link", query.isNull(1) ? Json(nullptr) : Json(query.text(1))}});
    }
    return list;
}

// Builds the tree from the bottom up with three queries: sub-categories are grouped by category,
// then categories by department, and each finished group is put into its parent. This avoids a
// query for every parent.
Json CatalogueQueries::departments() {
    const auto guard = database_.lock();
    std::map<std::string, Json> subCategories;  // by category id
    auto subs =
        database_.prepare("SELECT id, category_id, nama FROM sub_categories ORDER BY position");
    while (subs.step()) {
        auto& list = subCategories[subs.text(1)];
        // The first use of a key makes operator[] insert a null, which is turned into an array
        // before anything is added.
        if (list.is_null()) {
            list = Json::array();
        }
        list.push_back(
            Json{{"id_sub_kategori", subs.text(0)}, {"nama_sub_kategori", subs.text(2)}});
    }
    std::map<std::string, Json> categories;  // by department id
    auto cats =
        database_.prepare("SELECT id, department_id, nama FROM categories ORDER BY position");
    while (cats.step()) {
        auto& list = categories[cats.text(1)];
        if (list.is_null()) {
            list = Json::array();
        }
        const auto found = subCategories.find(cats.text(0));
        list.push_back(Json{
            {"id_kategori", cats.text(0)},
            {"nama_kategori", cats.text(2)},
            {"data_sub_kategori", found == subCategories.end() ? Json::array() : found->second},
        });
    }
    Json departments = Json::array();
    auto depts = database_.prepare("SELECT id, nama FROM departments ORDER BY position");
    while (depts.step()) {
        const auto found = categories.find(depts.text(0));
        // A department without categories still appears, with an empty list and a total of 0.
        const Json list = found == categories.end() ? Json::array() : found->second;
        departments.push_back(Json{
            {"id_departemen", depts.text(0)},
            {"nama_departemen", depts.text(1)},
            {"total_kategori", list.size()},
            {"data_kategori", list},
        });
    }
    return departments;
}

// "count" is the number of all sections, while "total" is the number on this page. With 12
// sections and a limit of 5, page 3 starts at offset 10 and reports a count of 12 and a total of
// 2.
Json CatalogueQueries::homePage(int page, int limit) {
    const auto guard = database_.lock();
    auto count = database_.prepare("SELECT count(*) FROM home_sections");
    count.step();
    const auto sectionCount = count.integer(0);

    auto sections = database_.prepare(
        "SELECT id, judul_section FROM home_sections ORDER BY position LIMIT ?1 OFFSET ?2");
    sections.bind(1, std::int64_t{limit}).bind(2, offsetOf(page, limit));
    Json data = Json::array();
    while (sections.step()) {
        const auto id = sections.text(0);
        // Each section brings at most its first 10 books here; sectionTiles() returns the whole
        // section.
        auto rows = database_.prepare(std::string("SELECT ") + TileColumns +
                                      " FROM home_section_books s JOIN books b ON b.id = s.book_id"
                                      " WHERE s.section_id = ?1 ORDER BY s.position LIMIT 10");
        rows.bind(1, id);
        data.push_back(
            Json{{"id", id}, {"judul_section", sections.text(1)}, {"rows", tilesOf(rows)}});
    }
    return Json{{"count", sectionCount}, {"total", data.size()}, {"data", data}};
}

std::optional<Json> CatalogueQueries::sectionTiles(const std::string& sectionId) {
    const auto guard = database_.lock();
    // Asked separately because the tile query gives no rows both for an unknown section and for an
    // empty one, and the caller treats the two differently.
    auto exists = database_.prepare("SELECT 1 FROM home_sections WHERE id = ?1");
    exists.bind(1, sectionId);
    if (!exists.step()) {
        return std::nullopt;
    }
    auto rows = database_.prepare(std::string("SELECT ") + TileColumns +
                                  " FROM home_section_books s JOIN books b ON b.id = s.book_id"
                                  " WHERE s.section_id = ?1 ORDER BY s.position");
    rows.bind(1, sectionId);
    return tilesOf(rows);
}

// Returns all matching books by title, without paging.
Json CatalogueQueries::categoryTiles(const std::string& departmentId,
                                     const std::string& categoryId) {
    const auto guard = database_.lock();
    auto rows = database_.prepare(std::string("SELECT ") + TileColumns +
                                  " FROM books b WHERE b.department_id = ?1 AND b.category_id = ?2"
                                  " ORDER BY b.judul");
    rows.bind(1, departmentId).bind(2, categoryId);
    return tilesOf(rows);
}

// Books stored without a sub-category have NULL there, which equals no value, so they are not
// listed under any id.
Json CatalogueQueries::subCategoryTiles(const std::string& departmentId,
                                        const std::string& subCategoryId) {
    const auto guard = database_.lock();
    auto rows =
        database_.prepare(std::string("SELECT ") + TileColumns +
                          " FROM books b WHERE b.department_id = ?1 AND b.sub_category_id = ?2"
                          " ORDER BY b.judul");
    rows.bind(1, departmentId).bind(2, subCategoryId);
    return tilesOf(rows);
}

// The type selects one of three orders over the same columns. Any type other than "topRead" and
// "lastRead" ends up in the last branch, the member's viewed books.
Json CatalogueQueries::chart(const std::string& type, std::int64_t memberId, int page) {
    const std::string columns =
        std::string("SELECT ") + TileColumns + ", b.penerbit, b.isbn, b.sinopsis FROM books b ";
    std::string sql;
    if (type == "topRead") {
        // Books that nobody has read are left out. Equal counts are settled by the id as a number,
        // since the ids are text and "10" would otherwise sort before "2".
        sql = columns +
              "WHERE b.times_read > 0 ORDER BY b.times_read DESC, CAST(b.id AS INTEGER)"
              " LIMIT ?2 OFFSET ?3";
    } else if (type == "lastRead") {
        // Grouping leaves one row per book, ranked by its latest return: a book returned as number
        // 2 and again as number 5 is listed once, at 5. Loans not yet returned have no number and
        // are skipped.
        sql = columns +
              "JOIN (SELECT book_id, MAX(return_order) AS latest FROM loans"
              " WHERE member_id = ?1 AND return_order IS NOT NULL GROUP BY book_id) r"
              " ON r.book_id = b.id ORDER BY r.latest DESC LIMIT ?2 OFFSET ?3";
    } else {
        // View rows get rising ids, so the highest id of a book marks its most recent view, even
        // for two views within the same second.
        sql = columns +
              "JOIN (SELECT book_id, MAX(id) AS latest FROM book_views WHERE member_id = ?1"
              " GROUP BY book_id) v ON v.book_id = b.id ORDER BY v.latest DESC"
              " LIMIT ?2 OFFSET ?3";
    }
    const auto guard = database_.lock();
    auto rows = database_.prepare(sql);
    // The "topRead" text is the same for all members and has no ?1. Limit and offset are numbered
    // 2 and 3 in all three texts, so the next bind serves each of them.
    if (type != "topRead") {
        rows.bind(1, memberId);
    }
    rows.bind(2, std::int64_t{ListPageSize}).bind(3, offsetOf(page, ListPageSize));
    Json data = Json::array();
    while (rows.step()) {
        auto row = tileFrom(rows);
        row["penerbit"] = rows.text(7);
        row["isbn"] = rows.text(8);
        row["sinopsis"] = rows.text(9);
        data.push_back(std::move(row));
    }
    // The total counts the rows of this page only, unlike "total_rows" in the searches.
    return Json{{"total", data.size()}, {"data", data}};
}

// Returns no value for an unknown id. The cover is given as a full address built on `origin`,
// whereas the book file is given by its bare name.
std::optional<Json> CatalogueQueries::detail(const std::string& bookId, const std::string& origin) {
    const auto guard = database_.lock();
    auto row = database_.prepare(
        "SELECT b.id, b.kode, b.judul, b.tahun_terbit, b.penulis, b.penerbit, b.isbn, c.nama,"
        " d.nama, b.stok, b.qty, b.sinopsis, b.cover_file, b.nama_pc_file, b.halaman_romawi,"
        " b.halaman_total, b.mla_style, b.chicago_style, b.turabian_style, b.apa_style,"
        " b.harvard_style, b.ieee_style FROM books b"
        " JOIN categories c ON c.id = b.category_id JOIN departments d ON d.id = b.department_id"
        " WHERE b.id = ?1");
    row.bind(1, bookId);
    if (!row.step()) {
        return std::nullopt;
    }
    // The indexes follow the SELECT list above from 0 to 21, so a column inserted there moves all
    // later ones here.
    return Json{
        {"id", row.text(0)},
        {"kode", row.text(1)},
        {"judul", row.text(2)},
        {"tahun_terbit", row.text(3)},
        {"penulis", row.text(4)},
        {"penerbit", row.text(5)},
        {"isbn", row.text(6)},
        {"kategori", row.text(7)},
        {"dept", row.text(8)},
        {"stok", row.integer(9)},
        {"qty", row.integer(10)},
        {"sinopsis", row.text(11)},
        {"cover_file", origin + "/prod/img/cover/" + row.text(12)},
        {"nama_pc_file", row.text(13)},
        {"halaman_romawi", row.integer(14)},
        {"halaman_total", row.integer(15)},
        {"mla_style", row.text(16)},
        {"chicago_style", row.text(17)},
        {"turabian_style", row.text(18)},
        {"apa_style", row.text(19)},
        {"harvard_style", row.text(20)},
        {"ieee_style", row.text(21)},
    };
}

// The field name only chooses between fixed conditions and the keyword is bound as a parameter, so
// neither becomes part of the SQL text.
Json CatalogueQueries::fieldSearch(const std::string& field, const std::string& keyword, int page) {
    std::string condition;
    if (field == "Semua") {
        // ?1 stands for the same pattern everywhere, so one bind is enough. Comparing the ISBN
        // without its hyphens too lets 978602 find a book stored as 978-602.
        condition =
            "(b.judul LIKE ?1 ESCAPE '\\' OR b.penulis LIKE ?1 ESCAPE '\\'"
            " OR b.penerbit LIKE ?1 ESCAPE '\\' OR b.isbn LIKE ?1 ESCAPE '\\'"
            " OR replace(b.isbn, '-', '') LIKE ?1 ESCAPE '\\')";
    } else if (field == "Penulis") {
        condition = "b.penulis LIKE ?1 ESCAPE '\\'";
    } else if (field == "Penerbit") {
        condition = "b.penerbit LIKE ?1 ESCAPE '\\'";
    } else if (field == "ISBN") {
        condition = "(b.isbn LIKE ?1 ESCAPE '\\' OR replace(b.isbn, '-', '') LIKE ?1 ESCAPE '\\')";
    } else {
        // Refused before the lock is taken or a statement prepared.
        throw RequestRefused("Kolom pencarian tidak dikenal: " + field);
    }
    const auto pattern = containsPattern(keyword);
    const auto guard = database_.lock();
    // Uses the same condition as the page query but no limit, so "total_rows" tells the client how
    // many hits there are over all pages.
    auto count = database_.prepare("SELECT count(*) FROM books b WHERE " + condition);
    count.bind(1, pattern);
    count.step();
    auto rows = database_.prepare(std::string("SELECT ") + TileColumns + " FROM books b WHERE " +
                                  condition + " ORDER BY b.judul LIMIT ?2 OFFSET ?3");
    rows.bind(1, pattern).bind(2, std::int64_t{ListPageSize}).bind(3, offsetOf(page, ListPageSize));
    return Json{{"total_rows", count.integer(0)}, {"data", tilesOf(rows)}};
}

Json CatalogueQueries::sentenceSearch(const std::string& keyword, int page) {
    const auto query = phraseQuery(keyword);
    const auto guard = database_.lock();
    auto count =
        database_.prepare("SELECT count(*) FROM book_pages_fts WHERE book_pages_fts MATCH ?1");
    count.bind(1, query);
    count.step();
    // The hits are marked with the characters 1 and 2 and not with tags, because the page text
    // still has to be escaped and tags put in here would be escaped along with it. Sorting by
    // rowid follows the order in which pages were inserted, so a book's pages stay together and in
    // sequence.
    auto rows = database_.prepare(
        "SELECT p.book_id, b.cover_file, b.judul, p.label,"
        " highlight(book_pages_fts, 0, char(1), char(2)), p.page_index"
        " FROM book_pages_fts JOIN book_pages p ON p.id = book_pages_fts.rowid"
        " JOIN books b ON b.id = p.book_id"
        " WHERE book_pages_fts MATCH ?1 ORDER BY book_pages_fts.rowid LIMIT ?2 OFFSET ?3");
    rows.bind(1, query).bind(2, std::int64_t{ListPageSize}).bind(3, offsetOf(page, ListPageSize));
    Json data = Json::array();
    while (rows.step()) {
        // "halaman" is the label printed on the page and "hal_idx" its index counted from 0; for
        // books with roman-numbered pages the two differ by more than one.
        data.push_back(Json{
            {"id", rows.text(0)},
            {"img", rows.text(1)},
            {"judul", rows.text(2)},
            {"halaman", rows.text(3)},
            {"hal_txt", markedPageHtml(rows.text(4), '\x01', '\x02')},
            {"hal_idx", rows.integer(5)},
        });
    }
    return Json{{"total_rows", count.integer(0)}, {"data", data}};
}

std::string phraseQuery(const std::string& keyword) {
    // A double-quoted FTS5 string is one phrase; its own quotes are doubled. Nothing the member
    // types can become an operator, a column filter or a prefix query.
    std::string query = "\"";
    // The keyword say "hi" becomes "say ""hi""". As one phrase, its words have to stand next to
    // each other in this order on a page; the index's tokenizer disregards case and diacritics.
    for (const char c : keyword) {
        query += c;
        if (c == '"') {
            query += '"';
        }
    }
    return query + "\"";
}

// Turns the marker characters into mark elements and escapes everything else in the same pass, so
// the only tags in the result are the marks and the line breaks.
std::string markedPageHtml(const std::string& textWithMarkers, char open, char close) {
    std::string html;
    // Room for a few marks and escapes; a text that needs more simply makes the string grow.
    html.reserve(textWithMarkers.size() + 64);
    for (const char c : textWithMarkers) {
        if (c == open) {
            html += "<mark>";
        } else if (c == close) {
            html += "</mark>";
        } else {
            html += escapeHtml(c);
        }
    }
    return html;
}

}  // namespace reference_service
