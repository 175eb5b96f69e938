// The in-book search on books written by QPdfWriter, in real views under the reader's toolbar:
// both directions, the pages never scanned, whole-word marks, the search box, the shared
// searching flag, a result that belongs to its loan, and the page texts kept per open book; the
// limits of the reader processes, with a reader that fails on a page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/bookdata/PageTexts.h"
#include "reader/viewtools/InBookSearch.h"
#include "tests/reader/FaultyTextReader.h"
#include "tests/reader/PdfFixture.h"
#include "tests/reader/ReaderTabsFixture.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

constexpr int kLastPage = 6;

// One line a page: the keyword "kucing" as a word on pages 1 and 5 (in capitals there), inside a
// longer word on page 3; "khusus" on page 2 only; "École" on page 4.
const FixturePdf& searchBook() {
    static const FixturePdf fixture([] {
        const char* const lines[] = {
            "Sampul buku cerita",    "Seekor kucing di taman",     "Halaman khusus saja",
            "kucingnya tidur siang", "Sekolah \u00c9cole di kota", "Ada KUCING besar",
            "Halaman penutup"};
        QVector<FixturePage> pages;
        for (const char* const line : lines) {
            pages.append({{420, 300}, {{{40, 80}, QString::fromUtf8(line)}}});
        }
        return pages;
    }());
    return fixture;
}

// A second book, so that two tabs hold different texts.
const FixturePdf& otherBook() {
    static const FixturePdf fixture({{{420, 300}, {{{40, 80}, QStringLiteral("Buku lain")}}},
                                     {{420, 300}, {{{40, 80}, QStringLiteral("kucing lain")}}},
                                     {{420, 300}, {{{40, 80}, QStringLiteral("tamat")}}}});
    return fixture;
}

class InBookSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = reader.open(0, searchBook().bytes(), "501");
        ASSERT_NE(first, nullptr);
        search = std::make_unique<InBookSearch>(reader.context());
        search->bookOpened(first);
        reader.window.show();
    }

    QLineEdit& box() const { return *reader.toolbar.edSearch; }
    // A click on the button, then the search's end.
    bool click(QToolButton* button) {
        button->click();
        return finished();
    }
    bool next() { return click(reader.toolbar.btnSearchNext); }
    bool previous() { return click(reader.toolbar.btnSearchPrevious); }
    bool finished() {
        return waitUntil([this] { return search->task() == nullptr; }) &&
               !reader.IsSearching.load();
    }
    std::vector<std::string> boxes() const { return reader.dialogs.texts(); }

    ReaderTabs reader;
    PdfView* first = nullptr;
    std::unique_ptr<InBookSearch> search;
};

TEST_F(InBookSearchTest, ForwardTurnsToEachNextPageHoldingTheKeywordAndGoesRoundPastTheEnd) {
    box().setText(QStringLiteral("kucing"));
    struct Step {
        int page;
        int marks;
    };
    // Page 3 holds "kucingnya" only: turned to, nothing marked. Page 5 holds it in capitals.
    // From 5 the scan passes page 6 and goes round to page 1.
    for (const Step step : {Step{1, 1}, Step{3, 0}, Step{5, 1}, Step{1, 1}}) {
        ASSERT_TRUE(next());
        EXPECT_EQ(first->pageIndex(), step.page);
        EXPECT_EQ(first->highlightRects().size(), step.marks) << step.page;
    }
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(reader.record(0).CurrentSearchKeyWord, "kucing");
}

TEST_F(InBookSearchTest, BackwardTurnsToEachPreviousPageHoldingTheKeywordAndGoesRound) {
    first->setPageIndex(kLastPage);
    box().setText(QStringLiteral("kucing"));
    for (const int page : {5, 3, 1, 5}) {
        ASSERT_TRUE(previous());
        EXPECT_EQ(first->pageIndex(), page);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(InBookSearchTest, WhereTheScanStartsAndWhatItFinds) {
    struct Case {
        const char* keyword;
        int from;
        bool forward;
        int page;          // where the view ends up
        int marks;         // marks on it
        bool notFoundBox;  // "Tidak Ditemukan" shown
    };
    const Case cases[] = {
        // Forward from the last page and backward from the first go round.
        {"kucing", kLastPage, true, 1, 1, false},
        {"kucing", 0, false, 5, 1, false},
        // A word only on the page shown is found there, in either direction, and marked.
        {"khusus", 2, true, 2, 1, false},
        {"khusus", 2, false, 2, 1, false},
        // A word on no page at all: the one box, the page stays.
        {"harimau", 4, true, 4, 0, true},
        {"harimau", 4, false, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " from " + std::to_string(c.from));
        reader.dialogs.clear();
        first->setPageIndex(c.from);
        box().setText(QString::fromUtf8(c.keyword));
        ASSERT_TRUE(c.forward ? next() : previous());
        EXPECT_EQ(first->pageIndex(), c.page);
        EXPECT_EQ(first->highlightRects().size(), c.marks);
        EXPECT_EQ(boxes(), c.notFoundBox ? std::vector<std::string>{"Tidak Ditemukan"}
                                         : std::vector<std::string>{});
    }
}

TEST_F(InBookSearchTest, ABookOfOnePageCanBeSearched) {
    static const FixturePdf single(
        {{{420, 300}, {{{40, 80}, QStringLiteral("Satu kucing saja")}}}});
    reader.returnBook(0);
    first = reader.open(0, single.bytes(), "503");
    ASSERT_NE(first, nullptr);
    box().setText(QStringLiteral("kucing"));
    ASSERT_TRUE(next());
    EXPECT_EQ(first->highlightRects().size(), 1);
    ASSERT_TRUE(previous());
    EXPECT_EQ(first->highlightRects().size(), 1);
    box().setText(QStringLiteral("anjing"));
    ASSERT_TRUE(next());
    EXPECT_EQ(boxes(), std::vector<std::string>{"Tidak Ditemukan"});
}

TEST_F(InBookSearchTest, AHitLowOnALongPageIsScrolledIntoView) {
    // Pages far taller than the view, the word at the foot of the second one.
    static const FixturePdf tall(
        {{{420, 2000}, {{{40, 80}, QStringLiteral("Atas")}}},
         {{420, 2000}, {{{40, 1900}, QStringLiteral("Ada kucing di bawah")}}}});
    reader.returnBook(0);
    first = reader.open(0, tall.bytes(), "504");
    ASSERT_NE(first, nullptr);
    box().setText(QStringLiteral("kucing"));
    ASSERT_TRUE(next());
    ASSERT_EQ(first->pageIndex(), 1);
    ASSERT_EQ(first->highlightRects().size(), 1);
    const QRect mark = first->pageToDevice(first->highlightRects().front()).normalized();
    EXPECT_TRUE(first->rect().contains(mark)) << mark.top() << " in " << first->height();
}

TEST_F(InBookSearchTest, APageTurnOrANewWordEndsTheScanAndItsResultIsDropped) {
    // The result cannot arrive before the event loop runs again, so the turn or the edit always
    // comes first. Many times over.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        first->setPageIndex(0);
        box().setText(QStringLiteral("kucing"));
        reader.toolbar.btnSearchNext->click();
        ASSERT_NE(search->task(), nullptr);
        if (round % 2 == 0) {
            first->setPageIndex(4);
        } else {
            box().setFocus();
            QTest::keyClick(&box(), Qt::Key_A);  // an edit by the member
        }
        ASSERT_TRUE(finished());
        EXPECT_EQ(first->pageIndex(), round % 2 == 0 ? 4 : 0);
        EXPECT_TRUE(first->highlightRects().isEmpty());
        EXPECT_TRUE(boxes().empty());
        EXPECT_TRUE(reader.toolbar.lblSearchProgress->isHidden());
    }
}

TEST_F(InBookSearchTest, CaseIsIgnoredTheUnicodeWay) {
    for (const QString& keyword : {QStringLiteral("\u00e9cole"), QStringLiteral("\u00c9COLE")}) {
        first->setPageIndex(0);
        box().setText(keyword);
        ASSERT_TRUE(next());
        EXPECT_EQ(first->pageIndex(), 4) << keyword.toStdString();
        EXPECT_EQ(first->highlightRects().size(), 1) << keyword.toStdString();
    }
}

TEST_F(InBookSearchTest, EmptyingTheBoxClearsTheMarksAndTypingMarksNothingUntilASearch) {
    box().setText(QStringLiteral("kucing"));
    ASSERT_TRUE(next());
    ASSERT_EQ(first->highlightRects().size(), 1);
    box().clear();
    EXPECT_TRUE(first->highlightRects().isEmpty());
    QTest::keyClicks(&box(), QStringLiteral("taman"));
    EXPECT_TRUE(first->highlightRects().isEmpty());
    EXPECT_EQ(first->pageIndex(), 1);
    EXPECT_EQ(search->task(), nullptr);
}

TEST_F(InBookSearchTest, EnterWithTextSearchesForwardAndWithAnEmptyBoxDoesNothing) {
    QTest::keyClick(&box(), Qt::Key_Return);
    EXPECT_EQ(search->task(), nullptr);
    EXPECT_TRUE(reader.record(0).CurrentSearchKeyWord.empty());
    box().setText(QStringLiteral("kucing"));
    QTest::keyClick(&box(), Qt::Key_Return);
    ASSERT_TRUE(finished());
    EXPECT_EQ(first->pageIndex(), 1);
    QTest::keyClick(&box(), Qt::Key_Enter);  // the keypad's
    ASSERT_TRUE(finished());
    EXPECT_EQ(first->pageIndex(), 3);
}

TEST_F(InBookSearchTest, NothingStartsWhileACatalogueSearchRuns) {
    box().setText(QStringLiteral("kucing"));
    reader.IsSearching.store(true);  // the catalogue search in flight
    reader.toolbar.btnSearchNext->click();
    reader.toolbar.btnSearchPrevious->click();
    QTest::keyClick(&box(), Qt::Key_Return);
    EXPECT_EQ(search->task(), nullptr);
    EXPECT_TRUE(reader.record(0).CurrentSearchKeyWord.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(first->pageIndex(), 0);
    EXPECT_TRUE(reader.IsSearching.load());  // still the catalogue's
    reader.IsSearching.store(false);
    ASSERT_TRUE(next());
    EXPECT_EQ(first->pageIndex(), 1);
}

TEST_F(InBookSearchTest, TheFlagIsRaisedFromTheStartUntilTheCompletion) {
    box().setText(QStringLiteral("kucing"));
    reader.toolbar.btnSearchNext->click();
    // A catalogue search (or a second click) arriving before the worker has started is refused.
    EXPECT_TRUE(reader.IsSearching.load());
    const BackgroundTask::Pointer task = search->task();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->name(), "searchWorker");
    EXPECT_EQ(task->parameters().text("keyword"), "kucing");
    EXPECT_EQ(task->parameters().integer("direction"), 1);
    reader.toolbar.btnSearchNext->click();
    EXPECT_EQ(search->task(), task);
    ASSERT_TRUE(finished());
    EXPECT_EQ(first->pageIndex(), 1);  // one search, one page on
}

TEST_F(InBookSearchTest, WithoutABookInTheActiveTabNothingStarts) {
    reader.tabs->setCurrentIndex(1);
    box().setText(QStringLiteral("kucing"));
    reader.toolbar.btnSearchNext->click();
    EXPECT_EQ(search->task(), nullptr);
    EXPECT_FALSE(reader.IsSearching.load());
}

TEST_F(InBookSearchTest, AResultTurnsThePageOfTheTabThatStartedItWhateverTabIsActive) {
    PdfView* const second = reader.open(1, otherBook().bytes(), "502");
    ASSERT_NE(second, nullptr);
    search->bookOpened(second);
    // The switch comes before the result: the result is delivered by the event loop, and the
    // switch happens before the loop runs again. Many times over, in both directions.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        reader.tabs->setCurrentIndex(0);
        first->setPageIndex(round % 2 == 0 ? 0 : kLastPage);
        box().setText(QStringLiteral("kucing"));
        (round % 2 == 0 ? reader.toolbar.btnSearchNext : reader.toolbar.btnSearchPrevious)->click();
        reader.tabs->setCurrentIndex(1);
        ASSERT_TRUE(finished());
        EXPECT_EQ(first->pageIndex(), round % 2 == 0 ? 1 : 5);
        EXPECT_EQ(first->highlightRects().size(), 1);
        EXPECT_EQ(second->pageIndex(), 0);
        EXPECT_TRUE(second->highlightRects().isEmpty());
        // Back on its tab the result is there, with its keyword in the box.
        reader.tabs->setCurrentIndex(0);
        EXPECT_EQ(first->highlightRects().size(), 1);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(InBookSearchTest, AResultOfABookReturnedMeanwhileIsDropped) {
    for (const QString& keyword : {QStringLiteral("kucing"), QStringLiteral("tidak ada")}) {
        SCOPED_TRACE(keyword.toStdString());
        reader.tabs->setCurrentIndex(0);
        PdfView* const view = reader.view(0);
        view->setPageIndex(0);
        box().setText(keyword);
        reader.toolbar.btnSearchNext->click();
        // Returned before the result arrives; the tab is reused at once by another loan.
        reader.returnBook(0);
        PdfView* const reused = reader.open(0, otherBook().bytes(), "601");
        ASSERT_TRUE(finished());
        EXPECT_EQ(reused->pageIndex(), 0);
        EXPECT_TRUE(reused->highlightRects().isEmpty());
        EXPECT_TRUE(boxes().empty());
        reader.returnBook(0);
        first = reader.open(0, searchBook().bytes(), "501");
    }
}

TEST_F(InBookSearchTest, ThePageTextsAreReadOnceFromTheFirstPaintAndGoWithTheBook) {
    // Not before the first page is on screen, so that nothing holds up its render.
    if (!first->hasPainted()) {
        EXPECT_EQ(search->pageTextsOf(first), nullptr);
    }
    ASSERT_TRUE(waitUntil([&] { return search->pageTextsOf(first) != nullptr; }));
    EXPECT_TRUE(first->hasPainted());
    const std::shared_ptr<const PageTexts> texts = search->pageTextsOf(first);
    // Read in the background with no search asked for.
    ASSERT_TRUE(waitUntil([&] { return texts->pagesRead() == 7u; }));
    box().setText(QStringLiteral("kucing"));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(next());
    }
    first->setPageIndex(kLastPage);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(previous());
    }
    EXPECT_EQ(texts->pagesRead(), 7u);
    const PdfView* const gone = first;
    reader.returnBook(0);
    EXPECT_EQ(search->pageTextsOf(gone), nullptr);
}

TEST_F(InBookSearchTest, ABookWhoseTextsWereNotStartedIsReadAtItsFirstSearch) {
    PdfView* const second = reader.open(1, otherBook().bytes(), "502");
    reader.tabs->setCurrentIndex(1);
    EXPECT_EQ(search->pageTextsOf(second), nullptr);
    box().setText(QStringLiteral("kucing"));
    ASSERT_TRUE(next());
    EXPECT_EQ(second->pageIndex(), 1);
    EXPECT_NE(search->pageTextsOf(second), nullptr);
}

// A book long enough that its scan, waiting for page texts read in other processes, is still
// going when the test acts on it.
const FixturePdf& longBook() {
    static const FixturePdf fixture([] {
        QVector<FixturePage> pages;
        for (int page = 0; page < 300; ++page) {
            pages.append({{420, 300}, {{{40, 80}, QStringLiteral("halaman %1 saja").arg(page)}}});
        }
        return pages;
    }());
    return fixture;
}

TEST_F(InBookSearchTest, APageNoReaderCouldReadIsPassedOverButNeverTakenForOneWithoutTheWord) {
    search.reset();
    search = std::make_unique<InBookSearch>(reader.context(), faultyReader());
    // Page 2 ends its readers, or hangs them: the search behind it goes on once the page is
    // given up on.
    for (const char* const fault : {"mati", "macet"}) {
        SCOPED_TRACE(fault);
        reader.dialogs.clear();
        const FixturePdf book = faultyBook(QString::fromLatin1(fault));
        reader.returnBook(0);
        first = reader.open(0, book.bytes(), "505");
        ASSERT_NE(first, nullptr);
        search->bookOpened(first);
        box().setText(QStringLiteral("kucing"));
        ASSERT_TRUE(next());
        EXPECT_EQ(first->pageIndex(), 4);
        EXPECT_EQ(first->highlightRects().size(), 1);
        EXPECT_TRUE(boxes().empty());
        // A word on no page that was read: the scan did not see every page, so no "Tidak
        // Ditemukan", but the search's failure naming the page (counted from 1) it could not
        // read.
        box().setText(QStringLiteral("harimau"));
        ASSERT_TRUE(next());
        EXPECT_EQ(first->pageIndex(), 4);
        ASSERT_EQ(reader.dialogs.shown().size(), 1u);
        EXPECT_EQ(reader.dialogs.shown().front().kind, DialogKind::Error);
        EXPECT_EQ(boxes(),
                  std::vector<std::string>{"Error Exception #1338 : Tidak ditemukan di halaman "
                                           "lain; teks halaman 3 tidak dapat dibaca"});
    }
}

TEST_F(InBookSearchTest, DestroyingTheSearchWhileItScansEndsTheScanAndLowersTheFlag) {
    PdfView* const view = reader.open(1, longBook().bytes(), "503");
    ASSERT_NE(view, nullptr);
    reader.tabs->setCurrentIndex(1);
    box().setText(QStringLiteral("tidak ada"));
    reader.toolbar.btnSearchNext->click();
    const BackgroundTask::Pointer scan = search->task();
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->isFinished()) << "the scan ended before the search was destroyed";
    search.reset();
    // The scan's body has returned by the time the search is gone, stopped rather than run out.
    EXPECT_TRUE(scan->isFinished());
    EXPECT_TRUE(scan->isCancelled());
    EXPECT_FALSE(reader.IsSearching.load());
    // Nothing of the scan arrives afterwards: no box, and the flag stays down.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reader.IsSearching.load());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(view->pageIndex(), 0);
}

TEST(PageTexts, ABookTheLibraryCannotReadFailsEveryWaitWithTheReason) {
    const PageTexts texts(QByteArray("not a PDF at all"), 3);
    for (int page = 0; page < 3; ++page) {
        try {
            (void)texts.waitFor(page, nullptr);
            ADD_FAILURE() << "page " << page << " was read";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "Teks buku tidak dapat dibaca");
        }
    }
}

TEST(PageTexts, EachPageOnceInTheLibrarysTextWhicheverOrderTheyAreAskedIn) {
    const QByteArray& bytes = searchBook().bytes();
    PageTexts texts(bytes, 7);
    // In the build the texts are read by the reader processes, not by this one.
    EXPECT_TRUE(texts.readsInProcesses());
    texts.prefer(6, -1);
    PdfView reference;
    ASSERT_TRUE(reference.load(bytes));
    for (const int page : {6, 2, 0, 4, 5, 1, 3, 6, 0}) {
        const std::optional<QString> text = texts.waitFor(page, nullptr);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdString(), reference.pageText(page).toStdString());
    }
    EXPECT_EQ(texts.pagesRead(), 7u);
    EXPECT_THROW((void)texts.waitFor(7, nullptr), std::out_of_range);
}

// The page-text-reader processes started by this process, from /proc.
std::vector<pid_t> readerProcesses() {
    return childProcesses("page-text-read");
}

TEST(PageTexts, ReaderProcessesKilledBeforeAndWhileReadingLeaveNoPageUnread) {
    QVector<FixturePage> pages;
    for (int page = 0; page < 400; ++page) {
        pages.append({{420, 300}, {{{40, 80}, QStringLiteral("halaman %1 kucing").arg(page)}}});
    }
    const FixturePdf book(pages);
    PageTexts texts(book.bytes(), 400);
    ASSERT_TRUE(texts.readsInProcesses());
    texts.prefer(0, 1);  // hurried: a process a core
    std::vector<pid_t> running;
    ASSERT_TRUE(waitUntil([&] {
        running = readerProcesses();
        return !running.empty();
    }));
    // One before it has opened the book, one in the middle of it: one at a time, since three
    // gone in a row before opening it fail the texts, and a process started in between may not
    // have opened it yet.
    ::kill(running.front(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return texts.pagesRead() >= 5u; }));
    running = readerProcesses();
    ASSERT_FALSE(running.empty()) << "the book was read before a process could be killed";
    ::kill(running.front(), SIGKILL);
    // Every page is read all the same: the pages the killed processes had are read by the
    // processes started after them.
    for (int page = 0; page < 400; ++page) {
        const std::optional<QString> text = texts.waitFor(page, nullptr);
        ASSERT_TRUE(text.has_value()) << page;
        EXPECT_TRUE(text->contains(QStringLiteral("halaman %1 kucing").arg(page))) << page;
    }
    EXPECT_EQ(texts.pagesRead(), 400u);
}

// A reader that ends on a page, hangs on it, drips or floods its text, or maps more than its
// address space: ended or killed, both times the page is asked, and the page is given up on as
// unread; every other page is read, and what this process holds of the output stays within a
// page's cap. The limits are short here; the test waits for the pages, never for time.
TEST(PageTexts, AReaderPastItsLimitsIsKilledAndItsPageUnreadWhileEveryOtherPageIsRead) {
    for (const char* const fault : {"mati", "macet", "tetes", "banjir", "raksasa", "rakus"}) {
        SCOPED_TRACE(fault);
        const FixturePdf book = faultyBook(QString::fromLatin1(fault));
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak memory starts from here
        const long long before = statusKilobytes("self", "VmRSS");
        {
            PageTexts texts(book.bytes(), kFaultyBookPages, faultyReader());
            texts.prefer(0, 1);  // hurried: a process a core
            for (int page = 0; page < kFaultyBookPages; ++page) {
                const std::optional<QString> text = texts.waitFor(page, nullptr);
                ASSERT_TRUE(text.has_value()) << page;
                EXPECT_EQ(texts.unread(page), page == kFaultyPage) << page;
                EXPECT_EQ(text->isEmpty(), page == kFaultyPage) << page;
            }
            EXPECT_TRUE(texts.waitFor(4, nullptr)->contains(QStringLiteral("kucing")));
            EXPECT_EQ(texts.pagesRead(), 5u);
            EXPECT_EQ(texts.pagesUnread(), 1u);
            // Nothing left to read: the readers end, the failed ones only when killed.
            EXPECT_TRUE(waitUntil([] { return faultyReaders().empty(); }));
        }
        EXPECT_LT(statusKilobytes("self", "VmHWM") - before, 32 * 1024);
    }
}

}  // namespace
}  // namespace library::testing
