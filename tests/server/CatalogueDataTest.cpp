// The demo library's generator and the text helpers of the searches, without a running service.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "server/CatalogueQueries.h"
#include "server/DemoCatalogue.h"

namespace reference_service {
namespace {

// Checks code that needs no service: page labels, the demo library's generator and the text steps
// of the sentence search. The generator is tested for limits that every book keeps, for special
// cases that must occur at least once, and for giving the same library each time. The search
// helpers are tested first as exact strings and then against an in-memory FTS5 table, which shows
// what the quoting does to real matches.
TEST(RomanLabelsTest, NumeralsAndPageLabels) {
    const std::vector<std::pair<int, std::string>> numerals = {
        {0, ""},    {1, "I"},   {4, "IV"},   {9, "IX"},         {14, "XIV"},
        {40, "XL"}, {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}};
    for (const auto& [number, numeral] : numerals) {
        EXPECT_EQ(romanNumeral(number), numeral) << number;
    }
    // Three front pages: the first page is "I", the fourth "1", the eleventh "8".
    EXPECT_EQ(pageLabel(0, 3), "I");
    EXPECT_EQ(pageLabel(2, 3), "III");
    EXPECT_EQ(pageLabel(3, 3), "1");
    EXPECT_EQ(pageLabel(10, 3), "8");
    // Without front pages the ordinary numbers start at the very first page.
    EXPECT_EQ(pageLabel(0, 0), "1");
}

TEST(DemoCatalogueTest, FullAndSmallLibrariesHaveWhatTheDemoShows) {
    for (const auto size : {DemoSize::Small, DemoSize::Full}) {
        const auto catalogue = makeDemoCatalogue(size);
        EXPECT_GE(catalogue.books.size(), 60u);
        EXPECT_GE(catalogue.categories.size(), 8u);
        EXPECT_GE(catalogue.sections.size(), 12u);

        std::set<std::string> departmentsWithCategories;
        for (const auto& category : catalogue.categories) {
            departmentsWithCategories.insert(category.departmentId);
        }
        bool emptyDepartment = false;
        bool nonCollection = false;
        for (const auto& department : catalogue.departments) {
            // A department counts as empty when no category names it, so the ids are collected
            // before this loop.
            emptyDepartment = emptyDepartment || !departmentsWithCategories.contains(department.id);
            nonCollection = nonCollection || department.nama == "BUKU NON KOLEKSI";
        }
        EXPECT_TRUE(emptyDepartment && nonCollection);

        int journals = 0, withoutBibliography = 0, withFrontPages = 0, withoutSubCategory = 0;
        std::set<char> specialCharacters;
        bool nonAscii = false;
        for (const auto& book : catalogue.books) {
            // The load test reports page indexes up to 19 for whichever book it picks, so this
            // lower limit matters there too.
            EXPECT_GE(book.pageCount, 20);
            EXPECT_LE(book.pageCount, 400);
            // Strictly less, so at least one page follows the front pages.
            EXPECT_LT(book.halamanRomawi, book.pageCount);
            EXPECT_LE(book.stok, book.qty);
            // A comparison adds 1 when true and 0 when false, so these four lines count books.
            journals += catalogue.departmentOf(book).nama == "JURNAL";
            withoutBibliography += bibliographyOf(book).mla == "N/A";
            withFrontPages += book.halamanRomawi > 0;
            withoutSubCategory += book.subCategoryId.empty();
            for (const char c : book.judul) {
                if (c == '&' || c == '<' || c == '\'') {
                    specialCharacters.insert(c);
                }
                // Plain char may be signed, and then the bytes of a UTF-8 letter are negative and
                // would not reach 0x80 without the cast.
                nonAscii = nonAscii || static_cast<unsigned char>(c) >= 0x80;
            }
            EXPECT_NE(book.sinopsis.find("<b>"), std::string::npos);
        }
        EXPECT_GT(journals, 0);
        EXPECT_GT(withoutBibliography, 0);
        EXPECT_GT(withFrontPages, 0);
        EXPECT_GT(withoutSubCategory, 0);
        // The set can hold only these three characters, so equality means that each occurs in some
        // title.
        EXPECT_EQ(specialCharacters, (std::set<char>{'&', '<', '\''}));
        EXPECT_TRUE(nonAscii);
    }
}

TEST(DemoCatalogueTest, TheSameSizeGivesTheSameLibrary) {
    const auto first = makeDemoCatalogue(DemoSize::Small);
    const auto second = makeDemoCatalogue(DemoSize::Small);
    ASSERT_EQ(first.books.size(), second.books.size());
    for (std::size_t i = 0; i < first.books.size(); ++i) {
        EXPECT_EQ(first.books[i].judul, second.books[i].judul);
        EXPECT_EQ(first.books[i].isbn, second.books[i].isbn);
        // Index 5 exists in every book, since none has fewer than 20 pages.
        EXPECT_EQ(demoPageText(first.books[i], 5), demoPageText(second.books[i], 5));
    }
    // Pages differ from one another.
    EXPECT_NE(demoPageText(first.books[0], 5), demoPageText(first.books[0], 6));
}

TEST(SentenceSearchTextTest, KeywordsAreOnePhraseAndPageTextIsEscaped) {
    // FTS5 string syntax: the keyword between double quotes, its own quotes doubled.
    EXPECT_EQ(phraseQuery("gotong royong"), "\"gotong royong\"");
    EXPECT_EQ(phraseQuery("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(phraseQuery("x OR y*"), "\"x OR y*\"");

    const std::string marked = std::string("a < b & \"c\" 'd'\n") + '\x01' + "kata" + '\x02' + ">";
    // The two control characters become the mark tags, while the text around them is escaped and
    // the line break turns into a br tag.
    EXPECT_EQ(markedPageHtml(marked, '\x01', '\x02'),
              "a &lt; b &amp; &quot;c&quot; &#39;d&#39;<br><mark>kata</mark>&gt;");
}

TEST(SentenceSearchTextTest, PhraseQueriesMatchLiterallyInSqlite) {
    Database database(":memory:");
    database.execute(
        "CREATE VIRTUAL TABLE t USING fts5(text, tokenize='unicode61 remove_diacritics 2');"
        "INSERT INTO t (text) VALUES ('Semangat gotong royong menjadi dasar'),"
        " ('royong gotong terbalik'), ('Kafé di Bandung');");
    // Counts the rows that match a keyword after quoting. count(*) gives one row in any case, so a
    // single step is enough.
    const auto hits = [&](const std::string& keyword) {
        auto query = database.prepare("SELECT count(*) FROM t WHERE t MATCH ?1");
        query.bind(1, phraseQuery(keyword));
        query.step();
        return query.integer(0);
    };
    EXPECT_EQ(hits("gotong royong"), 1);
    EXPECT_EQ(hits("GOTONG Royong"), 1);
    EXPECT_EQ(hits("kafe"), 1);  // diacritics folded
    // These are FTS5 operators, a column filter or stray quotes. Quoted as a phrase they must be
    // plain words, with no syntax error.
    for (const char* syntax : {"gotong OR terbalik", "text:gotong", "goto*", "NEAR(gotong royong)",
                               "\"", "gotong\" OR \"kafe", "-gotong", "^gotong"}) {
        EXPECT_NO_THROW(hits(syntax)) << syntax;
    }
    // As a phrase this needs the three words in a row. Read as an operator it would match the two
    // rows that contain gotong.
    EXPECT_EQ(hits("gotong OR terbalik"), 0);
    // Read as a prefix this would also match two rows, but no row holds the word goto.
    EXPECT_EQ(hits("goto*"), 0);
    // If the inner quotes were not doubled, this would become two phrases joined by OR and match
    // all three rows.
    EXPECT_EQ(hits("gotong\" OR \"kafe"), 0);
}

}  // namespace
}  // namespace reference_service
