// The demo books' PDFs: their outline of front pages, chapters and sections, as qpdf reads it back
// and checks the file; the outline the pages' headings make; an outline given by the caller.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// qpdf's headers warn unless told which of their old smart pointer they may leave out: all of it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "server/BookPdf.h"
#include "server/CatalogueFiles.h"
#include "server/DataModules.h"
#include "server/Database.h"
#include "server/DemoCatalogue.h"
#include "server/ServiceFolders.h"

namespace reference_service {
namespace {

namespace fs = std::filesystem;

// A folder of its own, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and the pattern
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "bookpdf-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            // An exception from the constructor means the destructor does not run, so nothing is
            // removed for a folder that was not made.
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        // The overload with an error code reports a failed removal there and does not throw, which
        // matters inside a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// An entry as read back: its title, page index and kids.
struct ReadEntry {
    std::string title;
    // Counted from 0. It is -1 when the entry's destination is not one of the book's pages.
    int page = -1;
    std::vector<ReadEntry> children;
    // Equality goes down into the children, so comparing two lists checks titles, pages and
    // nesting of the whole tree at once.
    friend bool operator==(const ReadEntry&, const ReadEntry&) = default;
};

// GoogleTest finds this by its name and the argument's namespace and uses it in failure messages.
// A chapter with one section prints as "Bab 1" p4 {"1.1 Pembahasan" p8; }.
void PrintTo(const ReadEntry& entry, std::ostream* out) {
    *out << '"' << entry.title << "\" p" << entry.page;
    if (!entry.children.empty()) {
        *out << " {";
        for (const auto& child : entry.children) {
            PrintTo(child, out);
            *out << "; ";
        }
        *out << '}';
    }
}

// Copies one level of qpdf's outline into plain entries and calls itself for the kids, ending
// where an item has none.
std::vector<ReadEntry> readLevel(std::vector<QPDFOutlineObjectHelper> items,
                                 const std::map<QPDFObjGen, int>& pageIndex) {
    std::vector<ReadEntry> entries;
    for (auto& item : items) {
        // Pages are recognised by object number and generation. A destination outside the map
        // becomes -1, which no expected entry holds, so the comparison then fails.
        const auto page = pageIndex.find(item.getDestPage().getObjGen());
        entries.push_back({item.getTitle(), page == pageIndex.end() ? -1 : page->second,
                           readLevel(item.getKids(), pageIndex)});
    }
    return entries;
}

// The links every entry must carry, checked on the raw dictionaries: /Parent, /Prev and /Next in
// a chain, the parent's /First and /Last at its ends, a closed entry's negative /Count.
void expectLinked(QPDFObjectHandle parent, const std::string& where) {
    std::vector<QPDFObjectHandle> kids;
    // getKey gives a null object for a missing key, so the loop ends at the entry without /Next,
    // or at once when there is no /First.
    for (QPDFObjectHandle kid = parent.getKey("/First"); kid.isDictionary();
         kid = kid.getKey("/Next")) {
        // A chain that leads back into itself would loop for ever, so the walk is capped. The
        // assertion leaves only this call, which is why the function returns void.
        ASSERT_LT(kids.size(), 10000u) << where << ": the /Next chain does not end";
        kids.push_back(kid);
    }
    if (kids.empty()) {
        // Without kids there must be no /Last either; one end of a chain without the other is an
        // error.
        EXPECT_FALSE(parent.hasKey("/Last")) << where;
        return;
    }
    // Object ids are compared and not contents, so an equal-looking copy of the entry does not
    // pass.
    EXPECT_EQ(parent.getKey("/Last").getObjGen(), kids.back().getObjGen()) << where;
    EXPECT_FALSE(kids.front().hasKey("/Prev")) << where;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const std::string here = where + "/" + std::to_string(i);
        EXPECT_EQ(kids[i].getKey("/Parent").getObjGen(), parent.getObjGen()) << here;
        // The first kid has no /Prev, as checked above, and there is no kid before it to compare
        // with.
        if (i > 0) {
            EXPECT_EQ(kids[i].getKey("/Prev").getObjGen(), kids[i - 1].getObjGen()) << here;
        }
        EXPECT_TRUE(kids[i].getKey("/Dest").isArray()) << here;
        // Only an entry with kids is asked for a /Count; a leaf may do without one.
        if (kids[i].hasKey("/First")) {
            EXPECT_LT(kids[i].getKey("/Count").getIntValue(), 0) << here << " is open";
        }
        // The path grows with the depth: "outline/2/0" is the first kid of the third top-level
        // entry.
        expectLinked(kids[i], here);
    }
}

// What readBack finds in a file. Without an outline, hasOutlines stays false, rootCount stays 0
// and the entry list is empty.
struct Written {
    std::vector<ReadEntry> outline;
    bool hasOutlines = false;  // the catalog's /Outlines dictionary
    long long rootCount = 0;   // its /Count
    bool opensWithOutline = false;
    int qpdfCheckExit = -1;
};

// Reads the file twice: the qpdf program judges whether it is well formed, then the library reads
// the outline. Link errors are recorded as test failures on the way, not returned.
Written readBack(const fs::path& file) {
    Written written;
    const std::string command = "qpdf --check '" + file.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // system() returns a wait status, whose exit code is defined only after a normal exit. A shell
    // that cannot find qpdf gives 127, so the tool must be on the PATH.
    written.qpdfCheckExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    QPDF pdf;
    pdf.processFile(file.string().c_str());
    std::map<QPDFObjGen, int> pageIndex;
    int index = 0;
    // getAllPages follows the order of the book, so the counter gives the same zero-based index
    // that the outline entries use.
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        pageIndex.emplace(page.getObjectHandle().getObjGen(), index++);
    }
    QPDFOutlineDocumentHelper outlines(pdf);
    written.outline = readLevel(outlines.getTopLevelOutlines(), pageIndex);
    QPDFObjectHandle root = pdf.getRoot().getKey("/Outlines");
    written.opensWithOutline = pdf.getRoot().getKey("/PageMode").isNameAndEquals("/UseOutlines");
    written.hasOutlines = root.isDictionary();
    // /Count and the links can be read only from a dictionary, and a book without an outline has
    // none here.
    if (written.hasOutlines) {
        written.rootCount = root.getKey("/Count").getIntValue();
        expectLinked(root, "outline");
    }
    return written;
}

// Label and text are made from the same index, so page i of the file is page i of the demo book.
std::vector<BookPdfPage> pagesOf(const DemoBook& book) {
    std::vector<BookPdfPage> pages;
    for (int i = 0; i < book.pageCount; ++i) {
        pages.push_back({pageLabel(i, book.halamanRomawi), demoPageText(book, i)});
    }
    return pages;
}

// The demo book's shape: the front pages' headings, then chapters of twelve pages from the first
// page after them (or after the title page), each with sections four and eight pages in.
std::vector<ReadEntry> expectedDemoOutline(const DemoBook& book) {
    std::vector<ReadEntry> outline;
    if (book.halamanRomawi > 0) {
        // The title page has index 0, so the headings begin at 1. The third front heading needs
        // more than three front pages.
        outline = {{"Kata Pengantar", 1, {}}, {"Daftar Isi", 2, {}}};
        if (book.halamanRomawi > 3) {
            outline.push_back({"Prakata", 3, {}});
        }
    }
    // Without front pages the title page still comes first, so chapter 1 then starts at index 1.
    const int first = std::max(book.halamanRomawi, 1);
    // With 30 pages, 4 of them front pages, chapters start at 4, 16 and 28; a fourth would start
    // at 40, past the end.
    for (int chapter = 1; first + (chapter - 1) * 12 < book.pageCount; ++chapter) {
        const int start = first + (chapter - 1) * 12;
        ReadEntry entry{"Bab " + std::to_string(chapter), start, {}};
        const char* const sections[] = {".1 Pembahasan", ".2 Rangkuman"};
        // In that book chapter 2 has sections at 20 and 24, while chapter 3 has none, since 32 is
        // past the last page.
        for (int s = 0; s < 2 && start + 4 * (s + 1) < book.pageCount; ++s) {
            entry.children.push_back(
                {std::to_string(chapter) + sections[s], start + 4 * (s + 1), {}});
        }
        outline.push_back(std::move(entry));
    }
    return outline;
}

TEST(BookPdfTest, DemoBooksCarryTheirChaptersAndSectionsAsAWellFormedOutline) {
    const auto catalogue = makeDemoCatalogue(DemoSize::Small);
    const DemoBook* withFrontPages = nullptr;
    const DemoBook* without = nullptr;
    // Each pointer ends on the last book of its kind. They point into catalogue, which must stay
    // alive while they are used.
    for (const auto& book : catalogue.books) {
        (book.halamanRomawi > 0 ? withFrontPages : without) = &book;
    }
    ASSERT_NE(withFrontPages, nullptr);
    ASSERT_NE(without, nullptr);
    const TemporaryFolder folder;
    for (const DemoBook* book : {withFrontPages, without}) {
        SCOPED_TRACE(book->judul + ", " + std::to_string(book->pageCount) + " pages, " +
                     std::to_string(book->halamanRomawi) + " front pages");
        const fs::path file = folder.path() / book->pdfFile();
        writeBookPdf(file, book->judul, pagesOf(*book));
        const Written written = readBack(file);
        EXPECT_EQ(written.qpdfCheckExit, 0);
        const auto expected = expectedDemoOutline(*book);
        // Keeps the comparison from passing on a book too short to have a real outline.
        ASSERT_GE(expected.size(), 2u);
        EXPECT_EQ(written.outline, expected);
        // The root counts the entries shown with every entry closed: the top level.
        ASSERT_TRUE(written.hasOutlines);
        // Sections do not count here: three chapters with two sections each and no front headings
        // give 3, not 9.
        EXPECT_EQ(written.rootCount, static_cast<long long>(expected.size()));
        // The book opens on its pages; the reader opens the outline when asked.
        EXPECT_FALSE(written.opensWithOutline);
        EXPECT_FALSE(fs::exists(fs::path(file.string() + ".part")));
    }
}

TEST(BookPdfTest, HeadingsMakeTheOutline) {
    // One long line without a break, so it serves as body text and must not turn into an entry of
    // its own.
    const std::string paragraph =
        "Sebuah paragraf yang cukup panjang sehingga tidak mungkin menjadi judul halaman.";
    const std::vector<BookPdfPage> pages = {
        {"i", "Judul Buku yang Sangat Panjang dan Tidak Pernah Masuk Daftar Isi Sama Sekali"},
        {"ii", "1.1 Sebelum Bab\n" + paragraph},  // a section with no chapter: on the top level
        {"iii", "Prakata\n" + paragraph},
        {"iv", "Prakata\n" + paragraph},  // the same heading again: one entry
        {"1", paragraph},                 // no heading
        {"2", "Bab 1\n" + paragraph},
        {"3", "1.1 Pembahasan\n" + paragraph},
        {"4", "Catatan 2.1\n" + paragraph},  // a number inside, not in front: top level
        {"5", "2.x Bukan Nomor\n" + paragraph},
        {"6", "12.10 Bagian Jauh\n" + paragraph},
        {"7", ""},
    };
    const auto outline = outlineFromHeadings(pages);
    // A numbered section goes under the latest top-level entry whatever its number says, so 12.10
    // lands under "2.x Bukan Nomor".
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"1.1 Sebelum Bab", {}},
        {"Prakata", {}},
        {"Bab 1", {"1.1 Pembahasan"}},
        {"Catatan 2.1", {}},
        {"2.x Bukan Nomor", {"12.10 Bagian Jauh"}},
    };
    // Zero-based indexes of the top-level entries only. The second "Prakata" at 3 and the page
    // without a heading at 4 add nothing, and 6 and 9 are the sections.
    const std::vector<std::size_t> expectedPages = {1, 2, 5, 7, 8};
    // Fatal, since the loop below indexes both expected lists by the outline's own length.
    ASSERT_EQ(outline.size(), expected.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(outline[i].title, expected[i].first);
        EXPECT_EQ(outline[i].page, expectedPages[i]) << outline[i].title;
        std::vector<std::string> children;
        for (const auto& child : outline[i].children) {
            children.push_back(child.title);
        }
        EXPECT_EQ(children, expected[i].second) << outline[i].title;
    }
}

TEST(BookPdfTest, AnOutlineGivenIsWrittenAsGivenAndOneLeadingPastTheBookIsRefused) {
    const std::vector<BookPdfPage> pages = {
        {"1", "Judul"}, {"2", "Bab 1\nIsi."}, {"3", "Isi lain."}, {"4", "Bab 2\nIsi."}};
    const TemporaryFolder folder;

    const fs::path none = folder.path() / "none.pdf";
    // An empty list is not the same as no list: these pages have headings such as "Bab 1", and
    // none of them may be used in its place.
    writeBookPdf(none, "Judul", pages, std::vector<BookPdfOutlineEntry>{});
    const Written withoutOutline = readBack(none);
    EXPECT_EQ(withoutOutline.qpdfCheckExit, 0);
    EXPECT_TRUE(withoutOutline.outline.empty());
    EXPECT_FALSE(withoutOutline.hasOutlines);

    const fs::path given = folder.path() / "given.pdf";
    // The entries run against the page order, nest three deep and hold a non-ASCII letter and
    // markup characters, so any sorting, flattening or escaping would show.
    writeBookPdf(given, "Judul", pages,
                 std::vector<BookPdfOutlineEntry>{
                     {"Bagian \u00c9tude & <Dua>", 3, {{"Sub", 2, {{"Lebih dalam", 0, {}}}}}},
                     {"Sampul", 0, {}}});
    const Written written = readBack(given);
    EXPECT_EQ(written.qpdfCheckExit, 0);
    EXPECT_EQ(written.outline,
              (std::vector<ReadEntry>{
                  {"Bagian \u00c9tude & <Dua>", 3, {{"Sub", 2, {{"Lebih dalam", 0, {}}}}}},
                  {"Sampul", 0, {}}}));

    const fs::path refused = folder.path() / "refused.pdf";
    // Four pages have the indexes 0 to 3, so 4 is the first one outside. It sits on a child, so
    // checking the top level alone would miss it.
    EXPECT_THROW(writeBookPdf(refused, "Judul", pages,
                              std::vector<BookPdfOutlineEntry>{{"Bab 1", 1, {{"Jauh", 4, {}}}}}),
                 std::invalid_argument);
    // A refused outline must leave neither the book nor a partial file behind.
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_FALSE(fs::exists(fs::path(refused.string() + ".part")));
}

// A data folder whose book files an older writer drew (no outline, no stamp) gets them drawn
// again at the next start, once; after that a book file is left as it is.
TEST(CatalogueFilesTest, BookFilesOfAnOlderWriterAreDrawnAgainOnce) {
    const TemporaryFolder folder;
    Database database(folder.path() / "library.sqlite");
    // Fills the database first, because the catalogue files below are made from it.
    prepareDatabase(database, SeedContext{DemoSize::Small});
    const ServiceFolders folders(folder.path() / "data");
    folders.create();
    // Stands for the first start: it draws the books and leaves the stamp that later starts look
    // at.
    ensureCatalogueFiles(folders, database);
    const fs::path stamp = folders.bookFiles() / kBookFilesStampName;
    ASSERT_TRUE(fs::exists(stamp));
    fs::path book;
    for (const auto& entry : fs::directory_iterator(folders.bookFiles())) {
        if (entry.path().extension() == ".pdf") {
            book = entry.path();
            break;
        }
    }
    ASSERT_FALSE(book.empty());
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the next call looks at it.
    const auto replace = [](const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    };
    const auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The empty string stands for a folder with no stamp file at all, the other for a stamp left
    // by an older writer.
    for (const char* olderStamp : {"", "1\n"}) {
        SCOPED_TRACE(olderStamp);
        // This text is not a PDF, so the checks below can pass only if the book was drawn again.
        replace(book, "drawn by an older writer");
        if (*olderStamp == '\0') {
            fs::remove(stamp);
        } else {
            replace(stamp, olderStamp);
        }
        ensureCatalogueFiles(folders, database);
        const Written redrawn = readBack(book);
        EXPECT_EQ(redrawn.qpdfCheckExit, 0);
        EXPECT_TRUE(redrawn.hasOutlines);
        EXPECT_FALSE(redrawn.outline.empty());
    }
    // The last round left a current stamp, so this start must keep the file even though it is not
    // a PDF.
    replace(book, "put there on purpose");
    ensureCatalogueFiles(folders, database);
    EXPECT_EQ(contents(book), "put there on purpose");
}

}  // namespace
}  // namespace reference_service
