// Real books, typeset by other tools, in the reader's view: each loads with pdfinfo's page count
// and renders; the in-book search finds its first- and last-page words from either end; a drag
// selects a word and the copy with citation keeps it; rotated, cropped and encrypted variants keep
// the source's text where it was; broken and locked files fail to load.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "reader/pageview/PdfView.h"
#include "reader/viewtools/CitationCopy.h"
#include "reader/viewtools/InBookSearch.h"
#include "tests/reader/ReaderTabsFixture.h"
#include "tests/realbooks/RealBooks.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PointerInput.h"

namespace library::testing {
namespace {

// Reading the page texts of a long book on a busy machine takes a while.
constexpr auto kSearchTime = std::chrono::seconds(60);

// The suites below take their cases from these same lists, so a role with no entries would leave
// its suite nothing to check. Each listed file must also be readable, whatever its role: an
// unopenable book is one whose bytes can be read but whose load fails.
TEST(RealBookSet, ListsBooksVariantsAndUnopenableFilesAndHoldsEachOne) {
    const std::vector<RealBook> books = realBooks();
    ASSERT_FALSE(books.empty()) << realBooksDir().toStdString()
                                << "/manifest.tsv is missing: the real_books_set test makes it "
                                   "(tests/realbooks/make-set.sh OUTDIR)";
    for (const RealBook::Role role :
         {RealBook::Role::Book, RealBook::Role::Variant, RealBook::Role::Unopenable}) {
        EXPECT_FALSE(realBooks(role).empty()) << static_cast<int>(role);
    }
    for (const RealBook& book : books) {
        QByteArray bytes;
        EXPECT_TRUE(readBook(book, bytes));
    }
}

// Each case reads its own copy of the book. A failed read in SetUp is fatal, so gtest skips the
// test body and no test goes on with empty bytes.
class RealBookTest : public ::testing::TestWithParam<RealBook> {
protected:
    void SetUp() override { ASSERT_TRUE(readBook(GetParam(), bytes)); }

    QByteArray bytes;
};

// The drawn page's pixels that are not white.
int inkedPixels(PdfView& view) {
    // The fixed 32-bit format gives opaque pixels that compare directly with qRgb, whatever format
    // the grab came in.
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = image.devicePixelRatio();
    // Clipping to the widget keeps the pixel reads inside the image, and leaving out the area
    // around the page keeps the background from counting as ink. With no overlap the rectangle is
    // empty and the count is 0.
    const QRect shown = view.pageRect() & view.rect();
    int inked = 0;
    // The rectangle is in logical pixels and the image in device pixels. bottom() is the last row
    // inside, hence the + 1: at ratio 2, rows 10 to 19 become image rows 20 to 39.
    for (int y = static_cast<int>(shown.top() * ratio); y < (shown.bottom() + 1) * ratio; ++y) {
        for (int x = static_cast<int>(shown.left() * ratio); x < (shown.right() + 1) * ratio; ++x) {
            inked += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    return inked;
}

TEST_P(RealBookTest, LoadsWithItsPageCountAndRendersEveryFewPages) {
    PdfView view;
    view.resize(700, 600);
    ASSERT_TRUE(view.load(bytes));
    EXPECT_EQ(view.pageCount(), GetParam().pages);
    view.setScaleMode(PdfView::ScaleMode::FitPage);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::vector<int> pages;
    // The step is a fifth of the book, rounded down: 23 pages give step 4 and pages 0, 4, 8, 12,
    // 16 and 20. Under five pages the division gives 0, and max keeps the loop moving.
    for (int page = 0; page < view.pageCount(); page += std::max(1, view.pageCount() / 5)) {
        pages.push_back(page);
    }
    // The steps can miss the last page, 22 in a book of 23. Where they do reach it, it is just
    // drawn twice.
    pages.push_back(view.pageCount() - 1);
    for (const int page : pages) {
        view.setPageIndex(page);
        // A few lines of text at the least.
        EXPECT_GT(inkedPixels(view), 500) << "page " << page;
    }
}

TEST_P(RealBookTest, SearchFindsTheFirstAndLastPageWordsFromEitherEndGoingRound) {
    const RealBook& book = GetParam();
    ReaderTabs reader;
    PdfView* const view = reader.open(0, bytes, "901");
    ASSERT_NE(view, nullptr);
    // Declared after the tabs whose context it uses, so it is destroyed before them.
    InBookSearch search(reader.context());
    search.bookOpened(view);
    reader.window.show();
    const int last = view->pageCount() - 1;
    // Clicks, then runs the event loop until no search task is left. True means that the task
    // ended in time and the shared searching flag was down again afterwards.
    const auto run = [&](QToolButton* button) {
        button->click();
        return waitUntil([&] { return search.task() == nullptr; }, kSearchTime) &&
               !reader.IsSearching.load();
    };

    struct Case {
        const char* name;
        int from;
        QString word;
        QToolButton* button;
        int lands;
    };
    QToolButton* const next = reader.toolbar.btnSearchNext;
    QToolButton* const previous = reader.toolbar.btnSearchPrevious;
    // With 100 pages, the first case starts on page 99 and must wrap to 0, while the fourth goes
    // back from 99 to 0 past pages 98 to 1. So the book's first word must not occur on the pages
    // between, nor its last word on the pages the third case passes. The final two cases must end
    // on the page they started from.
    const std::vector<Case> cases = {
        {"next from the last page, past the end", last, book.firstWord, next, 0},
        {"previous from the first page, past the start", 0, book.lastWord, previous, last},
        {"next from the first page", 0, book.lastWord, next, last},
        {"previous from the last page", last, book.firstWord, previous, 0},
        {"next round to the shown page, the only one", 0, book.firstWord, next, 0},
        {"previous round to the shown page, the only one", last, book.lastWord, previous, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setPageIndex(c.from);
        reader.toolbar.edSearch->setText(c.word);
        ASSERT_TRUE(run(c.button));
        EXPECT_EQ(view->pageIndex(), c.lands);
        EXPECT_FALSE(view->highlightRects().isEmpty());
        EXPECT_TRUE(reader.dialogs.texts().empty());
        // Keeps a message from a failed case from failing the next one too.
        reader.dialogs.clear();
    }

    // A word on no page: the page stays and the member is told.
    view->setPageIndex(1);
    reader.toolbar.edSearch->setText(QStringLiteral("qxzvkwj"));
    ASSERT_TRUE(run(next));
    // Relies on the book having at least two pages, since page 1 is the second.
    EXPECT_EQ(view->pageIndex(), 1);
    EXPECT_EQ(reader.dialogs.texts(), std::vector<std::string>{InBookSearch::kNotFoundText});
}

TEST_P(RealBookTest, DraggingOverAWordSelectsItAndTheCopyWithCitationKeepsIt) {
    const RealBook& book = GetParam();
    ReaderTabs reader;
    PdfView* const view = reader.open(0, bytes, "902");
    ASSERT_NE(view, nullptr);
    CitationCopy copy(reader.context());
    copy.connectView(view);
    reader.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader.window));
    view->setAllowUserTextSelection(true);

    WordOnPage word;
    ASSERT_TRUE(findWord(*view, book.firstWord, word));
    ASSERT_FALSE(word.rects.isEmpty());
    // Comes before the ends are worked out, because those are positions in the widget and
    // scrolling would move them. The mouse can only drag between points inside the view, which is
    // asserted next.
    reveal(*view, unite(word.rects));
    const WordEnds ends = wordEnds(*view, word);
    ASSERT_TRUE(view->rect().contains(ends.first) && view->rect().contains(ends.last));
    drag(*view, ends.first, ends.last);
    // Start and length must match exactly, so a drag that takes in one character too many or too
    // few fails.
    EXPECT_EQ(view->selection(), (TextSelection{word.start, word.length}));
    EXPECT_TRUE(CitationCopy::selectedPassage(*view).contains(book.firstWord, Qt::CaseInsensitive))
        << CitationCopy::selectedPassage(*view).toStdString();

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const Json& copied = reader.record(0).TextCopyObject.at("data");
    ASSERT_EQ(copied.size(), 1u);
    const QString passage = QString::fromStdString(copied[0].at("text").get<std::string>());
    EXPECT_TRUE(passage.contains(book.firstWord, Qt::CaseInsensitive)) << passage.toStdString();
    EXPECT_TRUE(reader.dialogs.texts().empty());
}

// testNameOf has to give each book a different name, as gtest refuses duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Real, RealBookTest, ::testing::ValuesIn(readableBooks()), testNameOf);

// Rotating, cropping or encrypting a book leaves its text where it was in page coordinates.
class RealVariantTest : public ::testing::TestWithParam<RealBook> {};

TEST_P(RealVariantTest, TheWordsLieWhereTheyLieInTheSource) {
    const RealBook& variant = GetParam();
    QByteArray sourceBytes;
    QByteArray variantBytes;
    ASSERT_TRUE(readBook(realBook(variant.source), sourceBytes));
    ASSERT_TRUE(readBook(variant, variantBytes));
    PdfView source;
    PdfView changed;
    ASSERT_TRUE(source.load(sourceBytes));
    ASSERT_TRUE(changed.load(variantBytes));
    // The last page's index is taken from the source and used in both views, so the counts must
    // agree first.
    ASSERT_EQ(changed.pageCount(), source.pageCount());
    struct Where {
        int page;
        QString word;
    };
    for (const Where& where :
         {Where{0, variant.firstWord}, Where{source.pageCount() - 1, variant.lastWord}}) {
        SCOPED_TRACE(where.word.toStdString());
        source.setPageIndex(where.page);
        changed.setPageIndex(where.page);
        WordOnPage original;
        WordOnPage moved;
        ASSERT_TRUE(findWord(source, where.word, original));
        ASSERT_TRUE(findWord(changed, where.word, moved));
        // The loop indexes both lists by the variant's count, so a difference has to stop the test
        // here.
        ASSERT_EQ(moved.rects.size(), original.rects.size());
        for (qsizetype i = 0; i < moved.rects.size(); ++i) {
            // The tolerance can be this tight because both positions come from the page text, with
            // no mouse position rounded to a pixel.
            EXPECT_TRUE(near(moved.rects[i], original.rects[i], 0.05))
                << ::testing::PrintToString(moved.rects[i]) << " in the source "
                << ::testing::PrintToString(original.rects[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RealVariantTest,
                         ::testing::ValuesIn(realBooks(RealBook::Role::Variant)), testNameOf);

class UnopenableBookTest : public ::testing::TestWithParam<RealBook> {};

TEST_P(UnopenableBookTest, FailsToLoadAndTheViewShowsNothing) {
    QByteArray bytes;
    ASSERT_TRUE(readBook(GetParam(), bytes));
    PdfView view;
    view.resize(400, 300);
    EXPECT_FALSE(view.load(bytes));
    EXPECT_EQ(view.pageCount(), 0);
    // The view is shown although the load failed, so that painting without a document is exercised
    // as well.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.repaintNow();
    // Page 0 does not exist here, and asking for its text must give an empty string.
    EXPECT_TRUE(view.pageText(0).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Real, UnopenableBookTest,
                         ::testing::ValuesIn(realBooks(RealBook::Role::Unopenable)), testNameOf);

}  // namespace
}  // namespace library::testing
