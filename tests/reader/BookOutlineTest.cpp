// The book's own outline: read through Qt PDF from books whose outline qpdf wrote (nested, with
// untidy titles and targets outside the book) and from the reference service's demo writer, the
// entry of each page, and the outline tree in a real widget driven by mouse and keyboard.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// qpdf's headers warn unless told which of their old smart pointer they may leave out: all of it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "reader/bookdata/BookOutline.h"
#include "reader/windows/OutlineView.h"
#include "server/BookPdf.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace library::testing {
namespace {

constexpr int kPages = 10;
constexpr int kNoDest = -1000;  // an entry written without a /Dest

// How an entry names its target.
enum class Target {
    Direct,       // /Dest [page /XYZ ...]
    Action,       // /A << /S /GoTo /D [page ...] >>
    NamedString,  // /Dest (name), in the catalog's /Names /Dests tree
    NamedName,    // /A go-to with /D /name, in the catalog's /Dests dictionary
};

// An outline entry as qpdf writes it: a page in the book becomes a reference to that page; any
// other number stays a bare page number, as an entry aimed at another file carries one.
struct Written {
    std::string title;
    int page = kNoDest;
    std::vector<Written> children;
    Target target = Target::Direct;
};

class OutlineWriter {
public:
    explicit OutlineWriter(const QByteArray& plain) {
        pdf_.processMemoryFile("plain", plain.constData(), static_cast<size_t>(plain.size()));
        pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
    }

    QByteArray write(const std::vector<Written>& outline, bool loopBack = false) {
        QPDFObjectHandle root =
            pdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
        const int top = writeEntries(root, outline);
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(top));
        if (loopBack) {  // a broken file: the last entry's /Next is the first again
            root.getKey("/Last").replaceKey("/Next", root.getKey("/First"));
        }
        pdf_.getRoot().replaceKey("/Outlines", root);
        if (!names_.empty()) {
            QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
            tree.replaceKey("/Names", QPDFObjectHandle::newArray(names_));
            QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
            names.replaceKey("/Dests", pdf_.makeIndirectObject(tree));
            pdf_.getRoot().replaceKey("/Names", names);
        }
        if (dests_.isInitialized()) {
            pdf_.getRoot().replaceKey("/Dests", dests_);
        }
        QPDFWriter writer(pdf_);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return {reinterpret_cast<const char*>(out->getBuffer()),
                static_cast<qsizetype>(out->getSize())};
    }

    // The second page moved into a page-tree node of its own: the tree's root keeps as many kids
    // as the book has pages, one of them not a page.
    void nestSecondPage() {
        QPDFObjectHandle root = pdf_.getRoot().getKey("/Pages");
        QPDFObjectHandle page = pages_.at(1).getObjectHandle();
        QPDFObjectHandle node = pdf_.makeIndirectObject(QPDFObjectHandle::newDictionary());
        node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        node.replaceKey("/Kids", QPDFObjectHandle::newArray({page}));
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        node.replaceKey("/Parent", root);
        page.replaceKey("/Parent", node);
        root.getKey("/Kids").setArrayItem(1, node);
    }

private:
    QPDFObjectHandle destination(int page) {
        const bool inBook = page >= 0 && page < static_cast<int>(pages_.size());
        return QPDFObjectHandle::newArray(
            {inBook ? pages_[static_cast<std::size_t>(page)].getObjectHandle()
                    : QPDFObjectHandle::newInteger(page),
             QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newInteger(0),
             QPDFObjectHandle::newInteger(842), QPDFObjectHandle::newInteger(0)});
    }

    static QPDFObjectHandle goTo(QPDFObjectHandle dest) {
        QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
        action.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
        action.replaceKey("/D", dest);
        return action;
    }

    void target(QPDFObjectHandle item, const Written& entry) {
        const std::string name = "dest" + std::to_string(++names_written_);
        switch (entry.target) {
            case Target::Direct:
                item.replaceKey("/Dest", destination(entry.page));
                break;
            case Target::Action:
                item.replaceKey("/A", goTo(destination(entry.page)));
                break;
            case Target::NamedString:  // names in a tree are kept sorted; these sort as written
                names_.push_back(QPDFObjectHandle::newString(name));
                names_.push_back(destination(entry.page));
                item.replaceKey("/Dest", QPDFObjectHandle::newString(name));
                break;
            case Target::NamedName:
                if (!dests_.isInitialized()) {
                    dests_ = pdf_.makeIndirectObject(QPDFObjectHandle::newDictionary());
                }
                dests_.replaceKey("/" + name, destination(entry.page));
                item.replaceKey("/A", goTo(QPDFObjectHandle::newName("/" + name)));
                break;
        }
    }

    // Links the entries under `parent` and returns how many there are.
    int writeEntries(QPDFObjectHandle parent, const std::vector<Written>& entries) {
        std::vector<QPDFObjectHandle> items;
        for (const Written& entry : entries) {
            QPDFObjectHandle item = pdf_.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.title));
            item.replaceKey("/Parent", parent);
            if (entry.page != kNoDest) {
                target(item, entry);
            }
            if (const int children = writeEntries(item, entry.children); children > 0) {
                item.replaceKey("/Count", QPDFObjectHandle::newInteger(-children));  // closed
            }
            if (!items.empty()) {
                items.back().replaceKey("/Next", item);
                item.replaceKey("/Prev", items.back());
            }
            items.push_back(item);
        }
        if (!items.empty()) {
            parent.replaceKey("/First", items.front());
            parent.replaceKey("/Last", items.back());
        }
        return static_cast<int>(items.size());
    }

    QPDF pdf_;
    std::vector<QPDFPageObjectHelper> pages_;
    std::vector<QPDFObjectHandle> names_;
    QPDFObjectHandle dests_;
    int names_written_ = 0;
};

QByteArray withOutline(const QByteArray& plain, const std::vector<Written>& outline) {
    return OutlineWriter(plain).write(outline);
}

const QByteArray& plainBook() {
    static const QByteArray bytes = bodyTextBook(BodyText{.pages = kPages});
    return bytes;
}

// Reading order A A1 A2 A2a B C D E on pages 1 1 3 4 6 - 6 8 (C leads nowhere), with untidy
// titles, entries aimed outside the book and every way of naming a target.
const std::vector<Written>& nestedOutline() {
    static const std::vector<Written> outline = {
        {"  Bab 1\r\n   Pendahuluan  ",
         1,
         {{"1.1 Latar Belakang", 1, {}},
          {"1.2 Tujuan", 3, {{"1.2.1 Sasaran \u00c9lite", 4, {}}}, Target::Action}}},
        {"Bab 2", 6, {}, Target::NamedString},
        {"   ", kNoDest, {}},
        {"Bab 2 (lanjutan)", 6, {}, Target::NamedName},
        {"Lampiran", 8, {{"Di luar buku", 99, {}}, {"Sebelum buku", -3, {}}}},
    };
    return outline;
}

// A document open on the bytes, as the view opens one: from a file, ready on return.
class OpenPdf {
public:
    explicit OpenPdf(const QByteArray& bytes) {
        const QString path = folder_.filePath(QStringLiteral("book.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write the test book");
        }
        file.close();
        if (document_.load(path) != QPdfDocument::Error::None) {
            throw std::runtime_error("the test book does not open");
        }
    }
    QPdfDocument& document() { return document_; }
    const QTemporaryDir& folder() const { return folder_; }

private:
    QTemporaryDir folder_;
    QPdfDocument document_;
};

// The two ways the outline is read: from the bytes with qpdf, and through Qt PDF's document.
enum class Reading { Bytes, QtPdf };

std::string readingName(const ::testing::TestParamInfo<Reading>& info) {
    return info.param == Reading::Bytes ? "FromBytes" : "ThroughQtPdf";
}

void PrintTo(Reading reading, std::ostream* out) {
    *out << (reading == Reading::Bytes ? "from the bytes" : "through Qt PDF");
}

BookOutline readOutline(Reading reading, const QByteArray& bytes) {
    if (reading == Reading::Bytes) {
        return BookOutline::read(bytes);
    }
    OpenPdf pdf(bytes);
    return BookOutline::read(pdf.document());
}

BookOutline nestedBookOutline(Reading reading = Reading::Bytes) {
    return readOutline(reading, withOutline(plainBook(), nestedOutline()));
}

class BookOutlineTest : public ::testing::TestWithParam<Reading> {};

TEST_P(BookOutlineTest, ReadsTitlesLevelsAndPagesOfANestedOutline) {
    const BookOutline outline = nestedBookOutline(GetParam());
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.size(), 10);

    struct Expected {
        std::vector<int> path;
        QString title;
        int level;
        int page;
        std::size_t children;
    };
    const std::vector<Expected> table = {
        {{0}, QStringLiteral("Bab 1 Pendahuluan"), 0, 1, 2},
        {{0, 0}, QStringLiteral("1.1 Latar Belakang"), 1, 1, 0},
        {{0, 1}, QStringLiteral("1.2 Tujuan"), 1, 3, 1},
        {{0, 1, 0}, QStringLiteral("1.2.1 Sasaran \u00c9lite"), 2, 4, 0},
        {{1}, QStringLiteral("Bab 2"), 0, 6, 0},
        {{2}, QStringLiteral("(tanpa judul)"), 0, -1, 0},
        {{3}, QStringLiteral("Bab 2 (lanjutan)"), 0, 6, 0},
        {{4}, QStringLiteral("Lampiran"), 0, 8, 2},
        {{4, 0}, QStringLiteral("Di luar buku"), 1, -1, 0},
        {{4, 1}, QStringLiteral("Sebelum buku"), 1, -1, 0},
    };
    EXPECT_EQ(outline.entries().size(), 5u);
    for (const Expected& expected : table) {
        const OutlineEntry* entry = outline.entryAt(expected.path);
        ASSERT_NE(entry, nullptr) << expected.title.toStdString();
        EXPECT_EQ(entry->title, expected.title);
        EXPECT_EQ(entry->level, expected.level) << expected.title.toStdString();
        EXPECT_EQ(entry->page, expected.page) << expected.title.toStdString();
        EXPECT_EQ(entry->children.size(), expected.children) << expected.title.toStdString();
    }
    EXPECT_EQ(outline.entryAt({5}), nullptr);
    EXPECT_EQ(outline.entryAt({0, 2}), nullptr);
}

TEST_P(BookOutlineTest, ThePageShownBelongsToTheLastEntryStartingOnOrBeforeIt) {
    const BookOutline outline = nestedBookOutline(GetParam());
    const std::vector<std::pair<int, std::vector<int>>> table = {
        {0, {}},         // before the first entry's page
        {-1, {}},        //
        {1, {0, 0}},     // two entries on one page: the later one
        {2, {0, 0}},     // between entries
        {3, {0, 1}},     // on an entry's page
        {4, {0, 1, 0}},  // the deepest entry
        {5, {0, 1, 0}},  //
        {6, {3}},        // two top-level entries on one page, an entry without a target between
        {7, {3}},        //
        {8, {4}},        // the last entry's page
        {9, {4}},        // after it
        {1000, {4}},     // far after it
    };
    for (const auto& [page, path] : table) {
        EXPECT_EQ(outline.pathForPage(page), path) << "page " << page;
    }
}

TEST_P(BookOutlineTest, ABookWithoutOutlineHasNone) {
    const BookOutline outline = readOutline(GetParam(), plainBook());
    EXPECT_TRUE(outline.empty());
    EXPECT_EQ(outline.size(), 0);
    EXPECT_TRUE(outline.pathForPage(0).empty());
    EXPECT_TRUE(outline.pathForPage(5).empty());
}

// The demo books' writer: its outline arrives as the reader reads it.
TEST_P(BookOutlineTest, ReadsTheOutlineTheDemoBooksAreWrittenWith) {
    std::vector<reference_service::BookPdfPage> pages;
    const std::vector<std::string> texts = {
        "Judul Buku\nPengarang",
        "Kata Pengantar\nIsi kata pengantar.",
        "Bab 1\nAwal bab satu.",
        // A page whose first line is a paragraph, not a heading: no entry.
        "Isi bab satu yang panjang, lebih dari satu judul bisa memuatnya.",
        "1.1 Pembahasan\nUraian.",
        "1.2 Rangkuman\nRingkasan.",
        "Bab 2\nAwal bab dua.",
        "2.1 Pembahasan\nUraian bab dua.",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        pages.push_back({std::to_string(i + 1), texts[i]});
    }
    const QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath(QStringLiteral("demo.pdf")).toStdString();
    reference_service::writeBookPdf(file, "Judul Buku", pages);
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const BookOutline outline = readOutline(GetParam(), written.readAll());

    const std::vector<std::pair<std::vector<int>, std::pair<QString, int>>> table = {
        {{0}, {QStringLiteral("Kata Pengantar"), 1}},
        {{1}, {QStringLiteral("Bab 1"), 2}},
        {{1, 0}, {QStringLiteral("1.1 Pembahasan"), 4}},
        {{1, 1}, {QStringLiteral("1.2 Rangkuman"), 5}},
        {{2}, {QStringLiteral("Bab 2"), 6}},
        {{2, 0}, {QStringLiteral("2.1 Pembahasan"), 7}},
    };
    EXPECT_EQ(outline.size(), static_cast<int>(table.size()));
    EXPECT_EQ(outline.entries().size(), 3u);
    for (const auto& [path, expected] : table) {
        const OutlineEntry* entry = outline.entryAt(path);
        ASSERT_NE(entry, nullptr) << expected.first.toStdString();
        EXPECT_EQ(entry->title, expected.first);
        EXPECT_EQ(entry->page, expected.second) << expected.first.toStdString();
        EXPECT_EQ(entry->level, static_cast<int>(path.size()) - 1);
    }
}

TEST_P(BookOutlineTest, NumbersPagesInTheOrderOfAPageTreeWithNodes) {
    OutlineWriter writer(plainBook());
    writer.nestSecondPage();
    const QByteArray bytes =
        writer.write({{"Satu", 0, {}}, {"Dua", 1, {}}, {"Tiga", 2, {}}, {"Akhir", kPages - 1, {}}});
    const BookOutline outline = readOutline(GetParam(), bytes);
    std::vector<int> pages;
    for (const OutlineEntry& entry : outline.entries()) {
        pages.push_back(entry.page);
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, kPages - 1}));
}

INSTANTIATE_TEST_SUITE_P(Both, BookOutlineTest, ::testing::Values(Reading::Bytes, Reading::QtPdf),
                         readingName);

// Files qpdf cannot make sense of have no outline; one whose entries loop ends where they repeat.
TEST(BookOutlineFromBytesTest, BrokenFilesGiveWhatCanBeRead) {
    EXPECT_TRUE(BookOutline::read(QByteArray()).empty());
    EXPECT_TRUE(BookOutline::read(QByteArray("%PDF-1.4\nnot really")).empty());
    const QByteArray& whole = withOutline(plainBook(), nestedOutline());
    EXPECT_TRUE(BookOutline::read(whole.left(whole.size() / 3)).empty());

    const BookOutline looping = BookOutline::read(
        OutlineWriter(plainBook()).write({{"Satu", 1, {}}, {"Dua", 2, {}}}, true));
    ASSERT_EQ(looping.entries().size(), 2u);
    EXPECT_EQ(looping.entries()[1].title, QStringLiteral("Dua"));
}

// The tree in a shown widget of a side panel's width.
class OutlineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(260, 480);
        view.setOutline(nestedBookOutline());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QModelIndex indexAt(const std::vector<int>& path) const {
        QModelIndex index;
        for (const int row : path) {
            index = view.tree()->model()->index(row, 0, index);
        }
        return index;
    }

    void click(const QModelIndex& index) {
        view.tree()->scrollTo(index);
        const QRect rect = view.tree()->visualRect(index);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString currentTitle() const {
        return view.tree()->currentIndex().siblingAtColumn(0).data().toString();
    }

    OutlineView view;
};

TEST_F(OutlineViewTest, AClickOnAnEntryAsksForItsPage) {
    QSignalSpy chosen(&view, &OutlineView::pageChosen);
    click(indexAt({1}));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 6);

    // A nested entry, once its chapter is unfolded.
    view.tree()->expand(indexAt({0}));
    view.tree()->expand(indexAt({0, 1}));
    click(indexAt({0, 1, 0}));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 4);

    // An entry leading nowhere asks for nothing.
    click(indexAt({2}));
    EXPECT_EQ(chosen.size(), 0);

    // Enter on the entry in hand.
    view.tree()->setCurrentIndex(indexAt({4}));
    QTest::keyClick(view.tree(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 8);
}

TEST_F(OutlineViewTest, MarkingAPageSelectsItsEntryUnfoldingThoseAboveWithoutAskingForIt) {
    QSignalSpy chosen(&view, &OutlineView::pageChosen);
    EXPECT_FALSE(view.tree()->isExpanded(indexAt({0})));

    view.markPage(5);
    EXPECT_EQ(currentTitle(), QStringLiteral("1.2.1 Sasaran \u00c9lite"));
    EXPECT_TRUE(view.tree()->selectionModel()->isSelected(indexAt({0, 1, 0})));
    EXPECT_TRUE(view.tree()->isExpanded(indexAt({0})));
    EXPECT_TRUE(view.tree()->isExpanded(indexAt({0, 1})));
    EXPECT_TRUE(
        view.tree()->viewport()->rect().intersects(view.tree()->visualRect(indexAt({0, 1, 0}))));

    view.markPage(7);
    EXPECT_EQ(currentTitle(), QStringLiteral("Bab 2 (lanjutan)"));
    EXPECT_EQ(view.tree()->selectionModel()->selectedRows().size(), 1);

    // Before the first entry: nothing is marked.
    view.markPage(0);
    EXPECT_TRUE(view.tree()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(chosen.size(), 0);
}

TEST_F(OutlineViewTest, ShowsEachTitleWithItsPageAsMembersCountPages) {
    const QAbstractItemModel& model = *view.tree()->model();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Bab 2"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("7"));
    EXPECT_FALSE(model.index(2, 1).data().isValid());  // no target, no number
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(view.tree()->accessibleName(), QStringLiteral("Daftar Isi"));
    // The number's column is narrow beside the titles and wide enough for the widest number.
    const QHeaderView& header = *view.tree()->header();
    EXPECT_GE(header.sectionSize(1),
              view.tree()->fontMetrics().horizontalAdvance(QStringLiteral("9")));
    EXPECT_GT(header.sectionSize(0), 3 * header.sectionSize(1));
    EXPECT_LE(header.sectionSize(0) + header.sectionSize(1), view.tree()->viewport()->width());
}

TEST_F(OutlineViewTest, ABookWithoutOutlineSaysSo) {
    OpenPdf pdf(plainBook());
    view.setOutline(BookOutline::read(pdf.document()));
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_FALSE(view.tree()->isVisible());
    EXPECT_EQ(view.notice()->text(), QString::fromUtf8(OutlineView::kNoOutlineText));

    view.setOutline(nestedBookOutline());
    EXPECT_FALSE(view.notice()->isVisible());
    EXPECT_TRUE(view.tree()->isVisible());
    EXPECT_EQ(view.tree()->model()->rowCount(), 5);

    view.clear();
    EXPECT_FALSE(view.notice()->isVisible());
    EXPECT_EQ(view.tree()->model()->rowCount(), 0);
    view.markPage(3);  // nothing to mark, nothing breaks
    EXPECT_TRUE(view.tree()->selectionModel()->selectedRows().isEmpty());
}

}  // namespace
}  // namespace library::testing
