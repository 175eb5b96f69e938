// Borrowing, reading and returning books in the real main window against the real reference
// service: the three ways in, the limits and orders of a grant, the timers and both returns, and
// what reaches the service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/BoxGate.h"
#include "service/FoliraLib.h"
#include "tests/app/ReaderClient.h"
#include "tests/app/ReaderClientFixture.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/realbooks/RealBooks.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RecordingTcpProxy.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::execute;
using testing::query;
using testing::RecordingDialogs;
using testing::waitUntil;
using namespace std::chrono_literals;

// The saved annotation documents answer HTTP 500.
constexpr std::string_view kAnnotationPathFault = "/api/wl/fileAnotasi/*:status:500";

// The suite shares one service and one client, so what one test leaves behind the next one meets.
// Tests take their books by index from books_. A book returned on a later page makes its next loan
// ask whether to resume, which would add a box to a test that expects none.
class ReaderFlowTest : public ReaderClientSuite<> {
protected:
    // Takes the place of the base fixture's set-up, so that the catalogue can be changed between
    // the start of the service and the login.
    static void SetUpTestSuite() {
        startService();
        books_ = booksInStock(3);
        // The highest index in use is kRealBooks, 13, which needs 14 books.
        ASSERT_GE(books_.size(), 14u);
        // The catalogue's page counts the tests need, written while nothing else writes (the
        // service refuses a write of its own that meets one from outside).
        const auto file = query(service_->databaseFile(),
                                "SELECT nama_pc_file FROM books WHERE id = " + book(kShortCounted));
        // The count comes from the PDF itself, because the test of the short-counted book needs a
        // catalogue entry that differs from it by a known number.
        QPdfDocument pdf;
        pdf.load(
            QString::fromStdString((service_->dataDir() / "books" / file.at(0).at(0)).string()));
        shortCountedPages_ = pdf.pageCount();
        // More than three pages keep the count written below at 1 or more: a PDF of 20 pages is
        // entered as 17.
        ASSERT_GT(shortCountedPages_, 3);
        execute(service_->databaseFile(),
                "UPDATE books SET halaman_total = " + std::to_string(shortCountedPages_ - 3) +
                    " WHERE id = " + book(kShortCounted));
        // A return reports no page beyond the catalogue's count, so the count must be larger than
        // any book swapped in here, or the last page would come back lowered.
        execute(service_->databaseFile(),
                "UPDATE books SET halaman_total = 100000 WHERE id = " + book(kRealBooks));
        ASSERT_TRUE(logIn("reader-run"));
        ASSERT_GE(books_.size(), 10u);
    }
    // These settings stay on the shared client after a test. Without the reset, a test that
    // shortens the reading limits or replaces the book check would change the outcome of those
    // after it.
    void SetUp() override {
        ASSERT_TRUE(client_);
        client().reader().setReadingLimits({});
        client().reader().setBookCheck(BookCheckProgram::standard());
        client().reader().setRetryPolicy({{10ms, 10ms}, 5s});
        client().dialogs.clear();
    }
    // The loans must be closed at the service too, not just in the window: tests compare
    // openLoans() with absolute numbers over the whole database. The boxes are cleared last, since
    // returning asks questions that are recorded as well.
    void TearDown() override {
        ASSERT_TRUE(returnAllAndSettle());
        client().dialogs.clear();
    }
    // A book the catalogue counts three pages short, and one real books are swapped into.
    static constexpr std::size_t kShortCounted = 12;
    static constexpr std::size_t kRealBooks = 13;
    static inline int shortCountedPages_ = 0;

    static const std::string& book(std::size_t index) { return books_.at(index); }
    // This count grows over the whole suite, so a test takes it before a loan and compares the
    // difference.
    static int returnedLoans() {
        return std::stoi(
            db("SELECT COUNT(*) FROM loans WHERE returned_at IS NOT NULL").at(0).at(0));
    }

private:
    static inline std::vector<std::string> books_;
};

TEST_F(ReaderFlowTest, ABookBorrowedFromItsDetailPageOpensInTheFirstTab) {
    ASSERT_TRUE(client().borrow(book(0)));
    const TDetailBook& opened = client().reader().OpenBooks().at(book(0));
    EXPECT_EQ(client().tabOf(book(0)), "TabSheet1");
    EXPECT_FALSE(client().main().isBrowserPanelInFront());
    EXPECT_TRUE(client().tabs()->isTabVisible(0));
    // A tab label uses a single ampersand to mark a shortcut key, so one in a title is doubled
    // there. The doubling is undone before the comparison: "A && B" becomes "A & B".
    EXPECT_EQ(client()
                  .tabs()
                  ->tabText(0)
                  .replace(QStringLiteral("&&"), QStringLiteral("&"))
                  .toStdString(),
              opened.judul);
    EXPECT_EQ(client().pageBox(), "1/" + std::to_string(opened.halaman_total));
    PdfView* const view = client().reader().viewOf(0);
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->pageCount(), 0);
    const TReaderSettings& settings = client().reader().TabSettings().at("TabSheet1");
    EXPECT_EQ(settings.IdBaca, opened.id_baca);
    // A loan with no saved annotations starts on an empty document made for its book, and so does
    // its copied text.
    EXPECT_EQ(settings.TextCopyObject, newReaderDocument(book(0)));
    EXPECT_EQ(settings.AnnotationObject, newReaderDocument(book(0)));
    EXPECT_EQ(settings.TimerIdle->objectName(), "TabSheet1_TimerIdle");
    EXPECT_TRUE(settings.TimerChecking->isActive());
    // The detail page comes back behind the reader.
    EXPECT_TRUE(
        waitUntil([] { return client().url(BrowserViewId::Chromium3).ends_with("/detail.html"); }));
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderFlowTest, AManualReturnSendsThePageAndBothDocumentsAndTheNextLoanOffersThePage) {
    // Books this test leaves at another page than the first are its own.
    ASSERT_TRUE(client().borrow(book(6)));
    // Kept now, because the loan number can't be looked up through the book once it is returned.
    const std::string loan = client().loanOf(book(6));
    PdfView* const view = client().reader().viewOf(0);
    view->setPageIndex(4);
    // The view counts pages from 0 and the box from 1, so index 4 shows as "5/". Two characters
    // are compared, which leaves out the total.
    EXPECT_EQ(client().pageBox().substr(0, 2), "5/");
    TReaderSettings& settings = client().reader().TabSettings().at("TabSheet1");
    // Both entries belong to the page in view, but they name it differently: the annotation holds
    // the index 4 as a number, the copied text below holds "5" as a string.
    settings.AnnotationObject["data"].push_back(
        {{"page", 4},
         {"type", "RECTANGLE"},
         {"color", 255},
         {"point", {{"left", 10.5}, {"top", 300.0}, {"right", 80.0}, {"bottom", 250.25}}}});
    settings.TextCopyObject["data"].push_back({{"page", "5"}, {"text", "membaca buku"}});
    // Copies, because `settings` refers to the tab's live documents, which the return and the next
    // loan can change.
    const Json annotations = settings.AnnotationObject;
    const Json copied = settings.TextCopyObject;

    // Declined: nothing changes.
    client().dialogs.scriptConfirmation(false);
    client().reader().btnReturnClick();
    EXPECT_EQ(client().reader().OpenBookCount(), 1);
    EXPECT_TRUE(client().reader().TabSettings().at("TabSheet1").TimerIdle->isActive());

    client().returnActive();
    EXPECT_EQ(client().reader().OpenBookCount(), 0);
    EXPECT_FALSE(client().tabs()->isTabVisible(0));
    EXPECT_EQ(client().reader().viewOf(0), nullptr);
    // The book leaves its tab before the requests of its return have ended, so the service's
    // record has to be waited for. Page and annotations are then read without a further wait,
    // which relies on the copied texts arriving last.
    ASSERT_TRUE(waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
    EXPECT_EQ(returnedPage(loan), 4);
    EXPECT_EQ(document(loan, "annotations"), annotations);
    EXPECT_EQ(document(loan, "copied_texts"), copied);

    // The next loan asks to go on where the member stopped, and brings the annotations back.
    client().dialogs.scriptConfirmation(true);
    // The question about resuming comes up while the book opens, inside borrow, so its answer has
    // to be set beforehand.
    ASSERT_TRUE(client().borrow(book(6)));
    EXPECT_EQ(client().reader().viewOf(0)->pageIndex(), 4);
    EXPECT_EQ(client().pageBox().substr(0, 2), "5/");
    EXPECT_EQ(client().reader().TabSettings().at("TabSheet1").AnnotationObject, annotations);
    const auto texts = client().dialogs.texts();
    // The list still holds the return questions from earlier in the test, so this counts one text
    // instead of comparing the whole list.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Reader::kResumeQuestion), 1);
    client().returnActive();

    // Declining the question opens the first page.
    client().dialogs.scriptConfirmation(false);
    ASSERT_TRUE(client().borrow(book(6)));
    EXPECT_EQ(client().reader().viewOf(0)->pageIndex(), 0);
    // Left on its first page, the book goes back at index 0 in TearDown.
    EXPECT_EQ(client().pageBox().substr(0, 2), "1/");
}

TEST_F(ReaderFlowTest, ChartAndSentenceHitsOpenBooksAndPutTheirListBack) {
    client().send("topChart");
    ASSERT_TRUE(client().idle());
    client().send("bacaSection", {book(2)}, BrowserViewId::Chromium6);
    ASSERT_TRUE(client().waitForOpenBooks(1));
    // The chart view the loan was sent from is again the front one among the browser views, while
    // the reader's panel covers it.
    EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium6);
    EXPECT_FALSE(client().main().isBrowserPanelInFront());

    // A word of page 3 of another book, searched as a sentence.
    const auto page =
        db("SELECT text FROM book_pages WHERE book_id = '" + book(9) + "' AND page_index = 3");
    ASSERT_EQ(page.size(), 1u);
    const std::string text = page[0][0];
    std::string keyword;
    // Takes the first word of at least five bytes. For "Ini buku, membaca" the pieces are "Ini",
    // "buku", an empty one between comma and space, and then "membaca", which ends the loop.
    for (std::size_t start = 0; start < text.size() && keyword.size() < 5;) {
        const std::size_t end = text.find_first_of(" \r\n.,;:", start);
        const std::string word = text.substr(start, end - start);
        if (word.size() >= 5) {
            keyword = word;
        }
        // Without a further separator the word ran to the end of the text, and start moves there
        // to end the loop. Adding 1 to npos would wrap to 0 and begin again at the front.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_FALSE(keyword.empty());
    client().send("searching", {keyword, "Kalimat", 1});
    ASSERT_TRUE(client().idle());
    // The page travels as a string and counts from 0: "3" opens index 3, which the box shows as 4.
    client().send("bacaKalimat", {book(9), "3"}, BrowserViewId::Chromium7);
    ASSERT_TRUE(client().waitForOpenBooks(2));
    EXPECT_EQ(client().tabOf(book(9)), "TabSheet2");
    EXPECT_EQ(client().reader().viewOf(1)->pageIndex(), 3);
    EXPECT_EQ(client().pageBox().substr(0, 2), "4/");
    EXPECT_EQ(client().main().toolbar().edSearch->text().toStdString(), keyword);
    EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium7);
    // A hit's page never asks to resume.
    EXPECT_TRUE(client().dialogs.texts().empty());

    // A hit in a book already open brings its tab forward at the page, and the keyword stays
    // that tab's when the member switches away and back.
    client().tabs()->setCurrentIndex(1);
    // Emptied first, so that the keyword seen after the switches must have come with the hit and
    // can't be left over from the second tab.
    client().main().toolbar().edSearch->clear();
    client().send("bacaKalimat", {book(2), "2"}, BrowserViewId::Chromium7);
    // Checked without a wait: a book that is already open comes forward while the message is
    // handled.
    EXPECT_EQ(client().tabs()->currentIndex(), 0);
    EXPECT_EQ(client().reader().viewOf(0)->pageIndex(), 2);
    client().tabs()->setCurrentIndex(1);
    client().tabs()->setCurrentIndex(0);
    EXPECT_EQ(client().main().toolbar().edSearch->text().toStdString(), keyword);
    EXPECT_EQ(client().reader().OpenBookCount(), 2);
    // Back to the first page, so the next loan of the book asks nothing.
    client().reader().viewOf(0)->setPageIndex(0);
}

TEST_F(ReaderFlowTest, AFourthBookIsRefusedAndAFreedTabIsTakenFirst) {
    ASSERT_TRUE(client().borrow(book(0)));
    ASSERT_TRUE(client().borrow(book(1)));
    ASSERT_TRUE(client().borrow(book(2)));
    ASSERT_TRUE(client().showDetail(book(3)));
    client().send("baca", {book(3)}, BrowserViewId::Chromium3);
    client().send("bacaSection", {book(3)}, BrowserViewId::Chromium6);
    client().send("bacaKalimat", {book(3), "2"}, BrowserViewId::Chromium7);
    // One refusal for each of the three ways in, compared without a wait because the limit is
    // checked while the message is handled.
    EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>(3, Reader::kLimitText));
    EXPECT_EQ(client().reader().OpenBookCount(), 3);

    // Tabs 1 and 3 taken: the next book goes to tab 2.
    client().main().pageControl()->setCurrentIndex(1);
    client().returnActive();
    ASSERT_TRUE(client().borrow(book(3)));
    EXPECT_EQ(client().tabOf(book(3)), "TabSheet2");
    // Four loans were made and one was returned. The three refused attempts left nothing open at
    // the service.
    EXPECT_EQ(openLoans(), 3);
}

TEST_F(ReaderFlowTest, ABookAlreadyOpenComesForwardWithoutASecondLoan) {
    ASSERT_TRUE(client().borrow(book(0)));
    ASSERT_TRUE(client().borrow(book(1)));
    client().main().showReaderPanel();
    ASSERT_TRUE(client().showDetail(book(0)));
    client().send("baca", {book(0)}, BrowserViewId::Chromium3);
    EXPECT_EQ(client().main().pageControl()->currentIndex(), 0);
    EXPECT_FALSE(client().main().isBrowserPanelInFront());
    client().send("bacaSection", {book(1)}, BrowserViewId::Chromium6);
    EXPECT_EQ(client().main().pageControl()->currentIndex(), 1);
    EXPECT_EQ(client().reader().OpenBookCount(), 2);
    // Four requests, two loans: the second request for each book brought its tab forward.
    EXPECT_EQ(openLoans(), 2);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderFlowTest, TwoGrantsForTheLastTabHandTheSecondLoanBack) {
    ASSERT_TRUE(client().borrow(book(0)));
    ASSERT_TRUE(client().borrow(book(1)));
    ASSERT_TRUE(client().showDetail(book(2)));
    BoxGate& gate = client().main().boxGate();
    // Both borrowings pass the limit while two books are open: a box the member leaves open holds
    // both grants until each is on its way. "BACA" reads the detail page generated last, so it
    // goes first and the chart's detail answer comes after it.
    bool held = false;
    // The callback runs while a box is open, and its first call is where both borrowings are made.
    // Boxes that come later are closed at once, so that none of them blocks the client.
    client().dialogs.holdBoxesOpen([&](const RecordingDialogs::Shown& box) {
        if (held) {
            client().dialogs.closeBox(true);
            return;
        }
        // Set before anything is sent: the waits below let the event loop run, and another box
        // opening meanwhile would otherwise start the borrowings a second time.
        held = true;
        client().send("baca", {book(2)}, BrowserViewId::Chromium3);
        // The first grant must exist at the service before the second is asked for, which makes
        // clear which loan is the third and which the fourth.
        EXPECT_TRUE(waitUntil([] { return openLoans() == 3; }, kPatience));
        client().send("bacaSection", {book(3)}, BrowserViewId::Chromium6);
        // Two books were open, so two grants make four loans. The gate's count shows that both are
        // held behind the open box, which is why the next line still finds two books.
        EXPECT_TRUE(waitUntil([&] { return openLoans() == 4 && gate.waiting() >= 2; }, kPatience));
        EXPECT_EQ(client().reader().OpenBookCount(), 2);
        EXPECT_EQ(box.text, "a box the member left open");
        client().dialogs.closeBox(true);
    });
    // The message comes back after its box is closed, so everything in the callback has happened
    // by then.
    gate.message(DialogKind::Information, "a box the member left open");
    client().dialogs.stopHoldingBoxes();
    // If the callback had not run, the checks below would say nothing about two grants at once.
    ASSERT_TRUE(held);
    ASSERT_TRUE(waitUntil(
        [] {
            const auto texts = client().dialogs.texts();
            return std::find(texts.begin(), texts.end(), Reader::kNoFreeTabText) != texts.end();
        },
        kPatience));
    EXPECT_EQ(client().reader().OpenBookCount(), 3);
    // Three tabs take three of the four loans, and the one that found no tab is closed at the
    // service again.
    ASSERT_TRUE(waitUntil([] { return openLoans() == 3; }, kPatience));
}

TEST_F(ReaderFlowTest, ABookOutOfStockIsRefusedWithTheServicesMessage) {
    const auto empty = db("SELECT id FROM books WHERE stok = 0 LIMIT 1");
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_TRUE(client().showDetail(empty[0][0]));
    client().send("baca", {empty[0][0]}, BrowserViewId::Chromium3);
    ASSERT_TRUE(waitUntil([] { return !client().dialogs.texts().empty(); }, kPatience));
    // The kind is compared and not the wording, which comes from the service.
    EXPECT_EQ(client().dialogs.shown().at(0).kind, DialogKind::Warning);
    EXPECT_EQ(client().reader().OpenBookCount(), 0);
    EXPECT_TRUE(
        waitUntil([] { return client().url(BrowserViewId::Chromium3).ends_with("/detail.html"); }));
}

TEST_F(ReaderFlowTest, AnIdleBookIsReturnedWithEverythingTheMemberMade) {
    // Limits small enough for the idle return to happen within kPatience.
    client().reader().setReadingLimits({20, 5, 8});
    ASSERT_TRUE(client().borrow(book(7)));
    const std::string loan = client().loanOf(book(7));
    client().reader().viewOf(0)->setPageIndex(2);
    TReaderSettings& settings = client().reader().TabSettings().at("TabSheet1");
    settings.AnnotationObject["data"].push_back({{"page", 2}, {"type", "INK"}, {"color", 1}});
    settings.TextCopyObject["data"].push_back({{"page", "3"}, {"text", "kata"}});
    const Json annotations = settings.AnnotationObject;
    // Nothing presses the return button here: the count falls to 0 when the idle time runs out.
    ASSERT_TRUE(client().waitForOpenBooks(0));
    EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{Reader::kAutoReturnText});
    ASSERT_TRUE(waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
    EXPECT_EQ(returnedPage(loan), 2);
    EXPECT_EQ(document(loan, "annotations"), annotations);
    // Idle was reported before the return.
    EXPECT_EQ(db("SELECT read_status FROM loans WHERE id = " + loan).at(0).at(0), "0");
}

TEST_F(ReaderFlowTest, PointerKeysAndWheelOverAViewResetOnlyItsBooksIdleTime) {
    ASSERT_TRUE(client().borrow(book(5)));
    ASSERT_TRUE(client().borrow(book(4)));
    auto& settings = client().reader().TabSettings();
    PdfView* const first = client().reader().viewOf(0);
    // The member reads the first book: its tab in front, the input going to its view.
    client().main().pageControl()->setCurrentWidget(first->parentWidget());
    ASSERT_TRUE(waitUntil([&] { return first->isVisible(); }));
    // Looks the value up at each call, so it shows the idle time after the act and not the one at
    // the start.
    const auto idleOf = [&](const char* tab) { return settings.at(tab).IdleTime; };
    const QPoint inside = first->rect().center();
    const std::vector<std::pair<const char*, std::function<void()>>> readingActs = {
        {"pointer moved", [&] { QTest::mouseMove(first, inside); }},
        {"pointer moved again", [&] { QTest::mouseMove(first, inside + QPoint(7, 5)); }},
        {"arrow key", [&] { QTest::keyClick(first, Qt::Key_Down); }},
        {"wheel",
         [&] {
             // An angle of -120 is one notch of a common mouse wheel, turned down. sendEvent
             // delivers the event before it comes back, so the idle time can be read right after
             // it.
             QWheelEvent wheel(inside, first->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(first, &wheel);
         }},
    };
    for (const auto& [name, act] : readingActs) {
        SCOPED_TRACE(name);
        // Both tabs start from the same value other than 0, so a reset of either one shows.
        settings.at("TabSheet1").IdleTime = 700;
        settings.at("TabSheet2").IdleTime = 700;
        act();
        EXPECT_EQ(idleOf("TabSheet1"), 0);
        // At least 700 rather than equal, because the second book's timer may add to it during the
        // act.
        EXPECT_GE(idleOf("TabSheet2"), 700);
    }
}

TEST_F(ReaderFlowTest, LogoutReturnsTheOpenBooksFirst) {
    ASSERT_TRUE(client().borrow(book(8)));
    const std::string loan = client().loanOf(book(8));
    client().reader().viewOf(0)->setPageIndex(1);
    client().dialogs.scriptConfirmation(true);
    client().send("logout");
    ASSERT_TRUE(waitUntil([] { return client().url().ends_with("/login.html"); }, kPatience));
    EXPECT_EQ(client().reader().OpenBookCount(), 0);
    // Read without a wait: the login page is up, and the returns must have reached the service
    // before it.
    EXPECT_EQ(returnedPage(loan), 1);
    EXPECT_TRUE(document(loan, "annotations").has_value());
    EXPECT_TRUE(document(loan, "copied_texts").has_value());
    // Later tests share this client and expect the member to be logged in.
    ASSERT_TRUE(client().logInToHomePage(DemoEmail, DemoPassword));
}

// A book's file as the library holds it, swapped in under the service for one test.
class SwappedBookFile {
public:
    // path_ is set before original_ because it is declared first, and readAll needs it. Swapping
    // the two declarations would read from an empty path.
    SwappedBookFile(const ServiceProcess& service, const std::string& id)
        : path_(service.dataDir() / "books" /
                query(service.databaseFile(), "SELECT nama_pc_file FROM books WHERE id = " + id)
                    .at(0)
                    .at(0)),
          original_(readAll(path_)) {}
    // Puts the file back even when an assertion ends the test early, so later tests find the book
    // unchanged.
    ~SwappedBookFile() { write(original_); }
    // A copy would write the original back when it ends, possibly while the test still needs the
    // swapped file.
    SwappedBookFile(const SwappedBookFile&) = delete;
    SwappedBookFile& operator=(const SwappedBookFile&) = delete;

    const QByteArray& original() const { return original_; }
    void write(const QByteArray& bytes) const {
        QFile file(QString::fromStdString(path_.string()));
        // Truncating matters when the new bytes are shorter than the old ones, whose tail would
        // otherwise stay. A failed assertion leaves just this function, and the calling test goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The original through qpdf with these arguments (qpdf stands for another PDF tool).
    QByteArray throughQpdf(const QStringList& arguments) const {
        // Reads the file as it lies on disk, so call this before write() has changed it. The
        // result goes to a second file beside it, which is removed once it has been read.
        const QString out = QString::fromStdString(path_.string()) + QStringLiteral(".qpdf");
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), QStringList(arguments)
                                               << QString::fromStdString(path_.string()) << out);
        EXPECT_TRUE(qpdf.waitForFinished(60000)) << "qpdf (Debian package qpdf) did not run";
        // qpdf ends with 3 when it has nothing but warnings, and that fails here too.
        EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
        QByteArray bytes = readAll(out.toStdString());
        QFile::remove(out);
        return bytes;
    }

private:
    static QByteArray readAll(const std::filesystem::path& path) {
        QFile file(QString::fromStdString(path.string()));
        // EXPECT rather than ASSERT, since an ASSERT can't leave a function that gives back a
        // value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        return file.readAll();
    }
    std::filesystem::path path_;
    QByteArray original_;
};

TEST_F(ReaderFlowTest, ABrokenBookSaysWhichItIsAndTheMemberIsBackOnItsDetailPage) {
    const SwappedBookFile file(service(), book(3));
    // The user password is empty and the owner password is set, so the book opens without asking
    // and just its permissions are locked. It is made here, before the cases overwrite the file.
    const QByteArray ownerPasswordOnly =
        file.throughQpdf({"--encrypt", "", "pemilik", "256", "--"});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string box;
    };
    // The four kinds of failure have to be told apart: no bytes at all, a password needed for
    // opening, a PDF header with nothing usable after it, and bytes without such a header.
    const Case cases[] = {
        {"empty", QByteArray(), "Jaringan Error dengan Status : 200. Berkas buku kosong (0 byte)"},
        {"user password", file.throughQpdf({"--encrypt", "baca", "pemilik", "256", "--"}),
         "Error Exception #1287 : Berkas buku PDF terkunci dengan kata sandi untuk membukanya"},
        {"damaged", QByteArray("%PDF-1.7\n1 0 obj\n<< /Type /Catalog ") + QByteArray(4096, 'x'),
         "Error Exception #1287 : Berkas buku PDF rusak atau tidak lengkap"},
        {"no PDF", QByteArray("<html>not a book</html>"),
         "Error Exception #1287 : Berkas buku bukan dokumen PDF yang dapat dibuka"},
    };
    // A book open before, with its page and search word, shows nothing of itself after these.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A box of the case before must not satisfy the wait for this one.
        client().dialogs.clear();
        file.write(c.bytes);
        ASSERT_TRUE(client().showDetail(book(3)));
        client().send("baca", {book(3)}, BrowserViewId::Chromium3);
        ASSERT_TRUE(client().showedBox(c.box))
            << ::testing::PrintToString(client().dialogs.texts());
        EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(client().reader().OpenBookCount(), 0);
        EXPECT_FALSE(client().tabs()->isTabVisible(0));
        EXPECT_TRUE(client().main().isBrowserPanelInFront());
        EXPECT_TRUE(waitUntil(
            [] { return client().url(BrowserViewId::Chromium3).ends_with("/detail.html"); }));
        // Checked along with the search box: the book never got a tab, so the toolbar has no page
        // to show.
        EXPECT_EQ(client().pageBox(), "");
        EXPECT_EQ(client().main().toolbar().edSearch->text().toStdString(), "");
        EXPECT_TRUE(waitUntil([] { return openLoans() == 0; }, kPatience));
    }
    // Locked only against changes: it opens like any book.
    client().dialogs.clear();
    file.write(ownerPasswordOnly);
    ASSERT_TRUE(client().borrow(book(3)));
    EXPECT_TRUE(client().dialogs.texts().empty());
}

// Counts the turns of the main thread's event loop that a 10 ms timer gets while it lives.
class MainThreadTicks {
public:
    // The timer runs on the thread that creates it, and its timeouts need that thread's event
    // loop. Ticks missed while the loop stands still are not made up, so a blocked window shows as
    // a low count.
    MainThreadTicks() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
        timer_.start(10);
    }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    int ticks_ = 0;
};

TEST_F(ReaderFlowTest, AHostileBookIsRefusedBeforeItsViewAndItsLoanGoesBack) {
    const SwappedBookFile file(service(), book(3));
    const std::string box = "Error Exception #1287 : Berkas buku PDF rusak atau tidak lengkap";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The second book reaches its number by sharing: 10 children on each of 6 levels give 10 to
    // the power of 6, a million pages, without a million objects in the file.
    const Case cases[] = {
        {"a page tree 1,025 deep", testing::deepPageTreeBook(1025)},
        {"a million pages", testing::sharedPageTreeBook(10, 6)},
        {"a page tree 100,000 deep", testing::deepPageTreeBook(100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client().dialogs.clear();
        file.write(c.bytes);
        ASSERT_TRUE(client().showDetail(book(3)));
        // Taken before the loan is asked for. Finding no open loan at the end would also be true
        // if none had been granted; one more returned loan shows that it was granted and went
        // back.
        const int returned = returnedLoans();
        client().send("baca", {book(3)}, BrowserViewId::Chromium3);
        ASSERT_TRUE(client().showedBox(box)) << ::testing::PrintToString(client().dialogs.texts());
        EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{box});
        // The refusal leaves no trace in the window: no open book, no visible tab, and the browser
        // panel in front.
        EXPECT_EQ(client().reader().OpenBookCount(), 0);
        EXPECT_FALSE(client().tabs()->isTabVisible(0));
        EXPECT_TRUE(client().main().isBrowserPanelInFront());
        EXPECT_TRUE(waitUntil(
            [] { return client().url(BrowserViewId::Chromium3).ends_with("/detail.html"); }));
        // The loan was granted, and handed back.
        EXPECT_TRUE(waitUntil([&] { return returnedLoans() == returned + 1; }, kPatience));
        EXPECT_TRUE(waitUntil([] { return openLoans() == 0; }, kPatience));
    }
}

TEST_F(ReaderFlowTest, ACheckThatHangsOrCrashesRefusesTheBookAndTheWindowAnswersMeanwhile) {
    struct Case {
        const char* name;
        BookCheckProgram check;
    };
    // The first program sleeps for 30 seconds, so the limit of 1500 ms has to end it. The second
    // kills its own shell at once under a limit of one hour, so there it must be the crash that
    // refuses the book and not the time limit.
    const Case cases[] = {
        {"hangs", {QStringLiteral("sleep"), {QStringLiteral("30")}, 1500ms}},
        {"crashes",
         {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, 1h}},
    };
    const std::string box = "Error Exception #1287 : Berkas buku PDF rusak atau tidak lengkap";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client().dialogs.clear();
        // Stays set on the shared client until the next SetUp puts the standard check back.
        client().reader().setBookCheck(c.check);
        ASSERT_TRUE(client().showDetail(book(4)));
        const int returned = returnedLoans();
        // Starts before the message, so the whole check falls within the count. A free loop could
        // give about 150 ticks of 10 ms in 1500 ms, and the test asks for more than 15.
        const MainThreadTicks ticks;
        client().send("baca", {book(4)}, BrowserViewId::Chromium3);
        // The time limit tells the cases apart. A crash is over too quickly for a second press or
        // a useful number of ticks.
        const bool hangs = c.check.timeLimit == 1500ms;
        if (hangs) {
            // Pressed again while the granted book is checked: one borrowing per book.
            ASSERT_TRUE(waitUntil([] { return openLoans() == 1; }, kPatience));
            client().send("baca", {book(4)}, BrowserViewId::Chromium3);
        }
        ASSERT_TRUE(client().showedBox(box)) << ::testing::PrintToString(client().dialogs.texts());
        // Also covers the second press: had it started another borrowing, a second box or a second
        // returned loan would show up.
        EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{box});
        EXPECT_EQ(client().reader().OpenBookCount(), 0);
        EXPECT_TRUE(waitUntil([&] { return returnedLoans() == returned + 1; }, kPatience));
        EXPECT_EQ(openLoans(), 0);
        if (hangs) {
            // A turn of the loop at least every 100 ms while the check ran.
            EXPECT_GT(ticks.ticks(), 15);
        }
    }
}

TEST_F(ReaderFlowTest, ALogoutWhileTheBookIsCheckedEndsTheCheckAndHandsTheLoanBack) {
    // With a limit of one hour the check is not cut short by time, so the logout has to end it.
    client().reader().setBookCheck({QStringLiteral("sleep"), {QStringLiteral("30")}, 1h});
    ASSERT_TRUE(client().showDetail(book(5)));
    const int returned = returnedLoans();
    client().send("baca", {book(5)}, BrowserViewId::Chromium3);
    // Granted while the check still runs.
    ASSERT_TRUE(waitUntil([] { return openLoans() == 1; }, kPatience));
    // No return is on its way before the logout, so the returned loan counted below is the
    // logout's doing.
    ASSERT_TRUE(waitUntil([] { return !client().reader().returnsInFlight(); }, kPatience));
    client().dialogs.scriptConfirmation(true);
    client().send("logout");
    ASSERT_TRUE(waitUntil([] { return client().url().ends_with("/login.html"); }, kPatience));
    EXPECT_TRUE(waitUntil([&] { return returnedLoans() == returned + 1; }, kPatience));
    EXPECT_EQ(openLoans(), 0);
    EXPECT_EQ(client().reader().OpenBookCount(), 0);
    EXPECT_FALSE(client().tabs()->isTabVisible(0));
    // The logout's own question, and no box of the book.
    EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{"Keluar dari akun anda?"});
    ASSERT_TRUE(client().logInToHomePage(DemoEmail, DemoPassword));
}

TEST_F(ReaderFlowTest, APdfLongerThanTheCatalogueSaysIsReadToItsEndAndReturnedWithinTheCount) {
    const std::string id = book(kShortCounted);
    // Take a PDF of 20 pages: the catalogue says 17, the view goes to index 19, the box shows
    // "20/20", and the service gets index 16.
    const int pdfPages = shortCountedPages_;
    const int catalogue = pdfPages - 3;
    client().dialogs.clear();
    ASSERT_TRUE(client().borrow(id));
    const std::string loan = client().loanOf(id);
    PdfView* const view = client().reader().viewOf(0);
    view->setPageIndex(pdfPages - 1);
    EXPECT_EQ(client().pageBox(), std::to_string(pdfPages) + "/" + std::to_string(pdfPages));
    // Put there so that the empty search box after the return proves something.
    client().main().toolbar().edSearch->setText(QStringLiteral("kata"));
    client().returnActive();
    ASSERT_TRUE(waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
    // The page in view lies beyond the catalogue's last one, so the return names the last index
    // the catalogue allows.
    EXPECT_EQ(returnedPage(loan), catalogue - 1);
    EXPECT_TRUE(document(loan, "annotations").has_value());
    // The question, and no box after it.
    EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{Reader::kReturnQuestion});
    // Nothing of the returned book stays on the toolbar, nor goes to the next one.
    EXPECT_EQ(client().pageBox(), "");
    EXPECT_EQ(client().main().toolbar().edSearch->text().toStdString(), "");
    // The next loan takes the same tab, where a leftover search word would appear.
    ASSERT_TRUE(client().borrow(book(5)));
    EXPECT_EQ(client().main().toolbar().edSearch->text().toStdString(), "");
}

TEST_F(ReaderFlowTest, RealBooksOpenAndGoBackWithTheirPageAndPassage) {
    const std::vector<testing::RealBook> books = testing::readableBooks();
    ASSERT_FALSE(books.empty()) << "no real books in " << testing::realBooksDir().toStdString();
    const std::string id = book(kRealBooks);  // counted longer than any of them
    const SwappedBookFile file(service(), id);
    for (const testing::RealBook& real : books) {
        SCOPED_TRACE(real.file.toStdString());
        QByteArray bytes;
        ASSERT_TRUE(testing::readBook(real, bytes));
        file.write(bytes);
        client().dialogs.clear();
        // The previous book was left on its last page: not this one's.
        const bool resumeAsked = &real != &books.front();
        if (resumeAsked) {
            // Declined, so the book opens on its first page. The move to the last one is then made
            // by the test.
            client().dialogs.scriptConfirmation(false);
        }
        ASSERT_TRUE(client().borrow(id));
        const std::string loan = client().loanOf(id);
        PdfView* const view = client().reader().viewOf(0);
        // The view counts the pages of the PDF, whatever the catalogue's 100000 says, and the box
        // below shows the same number.
        ASSERT_EQ(view->pageCount(), real.pages);
        view->setPageIndex(real.pages - 1);
        EXPECT_EQ(client().pageBox(),
                  std::to_string(real.pages) + "/" + std::to_string(real.pages));
        // The last page's word, selected and copied with its citation.
        const QString text = view->pageText(view->pageIndex());
        const int at = static_cast<int>(text.indexOf(real.lastWord, 0, Qt::CaseInsensitive));
        // A word that isn't found gives -1, which must not reach selectText as a start position.
        ASSERT_GE(at, 0);
        view->selectText(at, static_cast<int>(real.lastWord.size()));
        // Copying through the view is what adds the entry to the copied texts. The test writes
        // nothing into that document itself.
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        client().returnActive();
        ASSERT_TRUE(
            waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
        EXPECT_EQ(returnedPage(loan), real.pages - 1);
        const Json copied = document(loan, "copied_texts")->at("data");
        ASSERT_EQ(copied.size(), 1u);
        // Contained rather than equal, because the stored text may hold more than the word and may
        // differ in case.
        EXPECT_TRUE(QString::fromStdString(copied[0].at("text").get<std::string>())
                        .contains(real.lastWord, Qt::CaseInsensitive));
        std::vector<std::string> asked{Reader::kReturnQuestion};
        if (resumeAsked) {
            // The question about resuming comes when the book opens, so it stands before the one
            // about the return.
            asked.insert(asked.begin(), Reader::kResumeQuestion);
        }
        EXPECT_EQ(client().dialogs.texts(), asked);
    }
}

// Faults of the service: each suite runs its own service with the faults named.
class FaultyServiceTest : public ::testing::Test {
protected:
    // Turns each fault into a pair of arguments, so {"a", "b"} becomes --fault a --fault b. The
    // service must run before the client is made, which needs its address. After a TearDown this
    // may be called again within one test.
    void start(std::vector<std::string> faults, std::int64_t bookSizeLimit = kBookSizeLimit) {
        std::vector<std::string> arguments;
        for (const std::string& fault : faults) {
            arguments.push_back("--fault");
            arguments.push_back(fault);
        }
        service = std::make_unique<ServiceProcess>(arguments);
        ServiceOptions options;
        options.baseUrl = service->baseUrl();
        options.bookSizeLimit = bookSizeLimit;
        client = std::make_unique<ReaderClient>(options);
        ASSERT_TRUE(client->startAndShowLogin());
        ASSERT_TRUE(client->logInToHomePage(DemoEmail, DemoPassword));
        client->reader().setRetryPolicy({{10ms, 10ms}, 5s});
        const auto books = testing::booksInStock(service->databaseFile(), 3);
        ASSERT_FALSE(books.empty());
        // One book in stock is enough, as each start gets a service of its own.
        id = books.front();
    }
    // The client goes first, because its returns still need the service. Tests also call this
    // themselves; both pointers are null afterwards, so the framework's own call finds nothing
    // left to do.
    void TearDown() override {
        if (client) {
            client->returnEverything();
            client->idle();
        }
        client.reset();
        service.reset();
    }
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ReaderClient> client;
    std::string id;
};

TEST_F(FaultyServiceTest, AFailedDownloadSaysWhyAndShowsTheDetailPageAgain) {
    struct Case {
        std::string fault;
        std::string expected;
        // Cases that leave this out run with the normal limit.
        std::int64_t bookSizeLimit = kBookSizeLimit;
    };
    const std::vector<Case> cases = {
        {"/pc/flr/*:status:404", "Jaringan Error dengan Status : 404"},
        {"/pc/flr/*:drop", "Request Error #671: "},
        // Bytes that are no PDF: the loan granted for them goes straight back.
        {"/pc/flr/*:not-json", "Error Exception #1287 : "},
        // A book longer than a book may be (the limit lowered below the demo book's size).
        {"", std::string("Request Error #671: ") + kBookTooLargeText + " (", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.empty() ? "a book over the size limit" : c.fault);
        // An empty fault means a service without faults: passing the empty string on would add a
        // --fault argument with nothing in it.
        start(c.fault.empty() ? std::vector<std::string>{} : std::vector{c.fault}, c.bookSizeLimit);
        ASSERT_TRUE(client->showDetail(id));
        client->send("baca", {id}, BrowserViewId::Chromium3);
        ASSERT_TRUE(waitUntil([&] { return !client->dialogs.texts().empty(); }, kPatience));
        // Just the start is compared, because the rest of the message can carry details that vary.
        EXPECT_EQ(client->dialogs.texts().at(0).rfind(c.expected, 0), 0u)
            << client->dialogs.texts().at(0);
        EXPECT_EQ(client->reader().OpenBookCount(), 0);
        EXPECT_FALSE(client->tabs()->isTabVisible(0));
        EXPECT_TRUE(waitUntil(
            [&] { return client->url(BrowserViewId::Chromium3).ends_with("/detail.html"); }));
        EXPECT_TRUE(waitUntil(
            [&] {
                return query(service->databaseFile(),
                             "SELECT id FROM loans WHERE returned_at IS NULL")
                    .empty();
            },
            kPatience));
        // Ends this case's client and service before the next start. If an assertion leaves the
        // loop early, the framework's call does it instead.
        TearDown();
    }
}

TEST_F(FaultyServiceTest, ALoanAfterALoginElsewhereShowsTheAuthenticationBoxAndTheLoginPage) {
    start({});
    ASSERT_TRUE(client->showDetail(id));
    testing::RecordingDialogs otherDialogs;
    ServiceOptions options;
    options.baseUrl = service->baseUrl();
    // A separate data folder keeps the second login's files away from those of the running client.
    options.dataFolderParent =
        (testing::IsolatedEnvironment::current().root() / "elsewhere").string();
    TFoliraLib elsewhere(otherDialogs, options);
    // The service ends the member's older session when a new login arrives, so the loan below is
    // sent with a session that no longer counts.
    ASSERT_EQ(answerText(elsewhere.LoginRequest(DemoEmail, DemoPassword), "code"), "200");

    client->send("baca", {id}, BrowserViewId::Chromium3);
    ASSERT_TRUE(client->showedBox(Reader::kAuthText));
    EXPECT_TRUE(waitUntil([&] {
        return client->main().frontView() == BrowserViewId::Chromium1 &&
               client->url().ends_with("/login.html");
    }));
    EXPECT_EQ(client->reader().OpenBookCount(), 0);
}

// A second client of the member on this machine (another data folder, as another process would
// have) while the first holds a loan and its journal: refused at the login with a box, it stays on
// the login page and settles, delivers and returns nothing of the first's. The session its login
// made at the service is ended again.
TEST_F(FaultyServiceTest, ASecondClientOfTheMemberIsRefusedAndReturnsNothingOfTheFirsts) {
    start({});
    ASSERT_TRUE(client->borrow(id));
    const std::string loan = client->loanOf(id);
    // The loan must be in the journal first, or there would be nothing for the second client to
    // touch.
    ASSERT_TRUE(client->reader().journal()->entry(loan).has_value());
    {
        ReaderClient second(service->baseUrl(), "second-client");
        ASSERT_TRUE(second.startAndShowLogin());
        // Sent as a plain message, since logInToHomePage would wait for a home page that doesn't
        // come.
        second.send("login", {DemoEmail, DemoPassword});
        ASSERT_TRUE(second.showedBox(TFormMain::kJournalInUseText));
        EXPECT_EQ(second.dialogs.texts(), std::vector<std::string>{TFormMain::kJournalInUseText});
        EXPECT_TRUE(waitUntil([&] { return second.url().ends_with("/login.html"); }));
        EXPECT_EQ(second.reader().journal(), nullptr);
        EXPECT_TRUE(second.service().user().get().Token.empty());
        EXPECT_TRUE(waitUntil(
            [&] {
                // In order of creation: the first client's session was replaced by the second
                // login, and the second client's session ended by a logout after the refusal.
                return query(service->databaseFile(),
                             "SELECT end_reason FROM sessions ORDER BY rowid") ==
                       std::vector<std::vector<std::string>>{{"replaced"}, {"logout"}};
            },
            kPatience));
    }
    // The first client's loan is still open, and it is the one open loan.
    EXPECT_EQ(query(service->databaseFile(), "SELECT id FROM loans WHERE returned_at IS NULL"),
              std::vector<std::vector<std::string>>{{loan}});
    EXPECT_TRUE(client->reader().journal()->entry(loan).has_value());
    // The first client meets the login elsewhere at its return, and keeps what it owes.
    const std::filesystem::path journal = client->reader().journal()->file();
    TearDown();
    std::filesystem::remove(journal);
}

TEST_F(FaultyServiceTest, ADroppedReturnAnswerStillDeliversTheDocuments) {
    // The request is carried out and its answer is lost: the page found in the loan below shows
    // that the service did handle the return.
    start({"/api/wl/bookReturn:drop"});
    ASSERT_TRUE(client->borrow(id));
    const std::string loan = client->loanOf(id);
    client->reader().viewOf(0)->setPageIndex(3);
    client->returnActive();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !query(service->databaseFile(),
                          "SELECT id FROM member_documents WHERE kind = 'copied_texts' AND "
                          "loan_id = " +
                              loan)
                        .empty();
        },
        kPatience));
    EXPECT_EQ(query(service->databaseFile(), "SELECT page_index FROM loans WHERE id = " + loan)
                  .at(0)
                  .at(0),
              "3");
    // The member is told the return's answer never came.
    EXPECT_TRUE(client->showedBox("Buku "));
}

TEST_F(FaultyServiceTest, SavedAnnotationsThatCannotBeFetchedWarnAndAreNeverWiped) {
    // Fetching a saved document fails while storing one works, which is how the first loan can
    // leave something behind.
    start({std::string(kAnnotationPathFault)});
    // A first loan leaves a saved document behind.
    ASSERT_TRUE(client->borrow(id));
    const std::string first = client->loanOf(id);
    client->reader()
        .TabSettings()
        .at("TabSheet1")
        .AnnotationObject["data"]
        .push_back({{"page", 0}, {"type", "RECTANGLE"}, {"color", 255}});
    client->returnActive();
    const auto savedDocuments = [&] {
        return query(service->databaseFile(),
                     "SELECT body FROM member_documents WHERE kind = 'annotations'");
    };
    ASSERT_TRUE(waitUntil([&] { return savedDocuments().size() == 1; }, kPatience));
    client->dialogs.clear();

    // The next loan cannot fetch it: the book opens with a warning, on an empty document.
    ASSERT_TRUE(client->borrow(id));
    const auto texts = client->dialogs.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(Reader::kSavedAnnotationsText, 0), 0u) << texts[0];
    // A second kind of annotation on another page: had the return sent this document, the INK
    // entry would show in place of the first loan's RECTANGLE.
    client->reader()
        .TabSettings()
        .at("TabSheet1")
        .AnnotationObject["data"]
        .push_back({{"page", 1}, {"type", "INK"}, {"color", 1}});
    client->dialogs.clear();
    client->returnActive();
    // Still unreachable at the return: no empty document goes over the saved one, and the
    // member is told.
    EXPECT_TRUE(client->showedBox("Anotasi buku "));
    // Waits for the requests to end, so that a late write to the saved document would be seen by
    // the query.
    ASSERT_TRUE(client->idle());
    const auto documents = savedDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(Json::parse(documents[0][0]).at("data").at(0).at("type"), "RECTANGLE");
    EXPECT_EQ(documents.size(), 1u) << "loan " << first;
}

TEST(ReaderShutdown, ClosingRightAfterAReturnWaitsForItsRequests) {
    // The delay of 1500 ms keeps the last document on its way when the window is told to close.
    // The service is declared before the client and so outlives it if the test ends early.
    ServiceProcess service({"--fault", "/api/wl/copyText:latency:1500"});
    auto client = std::make_unique<ReaderClient>(service.baseUrl());
    ASSERT_TRUE(client->startAndShowLogin());
    ASSERT_TRUE(client->logInToHomePage(DemoEmail, DemoPassword));
    const auto rows =
        query(service.databaseFile(), "SELECT id FROM books WHERE stok >= 3 ORDER BY id");
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(client->borrow(rows[0][0]));
    const std::string loan = client->loanOf(rows[0][0]);
    client->returnActive();
    // The close waits for the return on its way (one attempt each, within the settle limit).
    client->main().close();
    ASSERT_TRUE(waitUntil([&] { return client->main().isClosing(); }, kPatience));
    client.reset();
    // Asked once and without a wait: the client is gone by now, so the document has either arrived
    // or never will.
    EXPECT_FALSE(
        query(service.databaseFile(),
              "SELECT id FROM member_documents WHERE kind = 'copied_texts' AND loan_id = " + loan)
            .empty());
}

// The report of reading under way when the book turns idle told the service "1": the return waits
// for the next report, which says "0".
TEST(ReaderIdle, ABookThatGoesIdleDuringAReportGoesBackAfterReportingIdle) {
    // The slow answer leaves 1500 ms in which the book can turn idle while its report is still
    // out.
    ServiceProcess service({"--fault", "/api/wl/updateReadStatus:latency:1500"});
    // Stands between client and service and keeps the requests, since the database holds just the
    // final status and not the order in which things were said.
    testing::RecordingTcpProxy wire(service.port());
    auto client = std::make_unique<ReaderClient>(wire.baseUrl());
    ASSERT_TRUE(client->startAndShowLogin());
    ASSERT_TRUE(client->logInToHomePage(DemoEmail, DemoPassword));
    client->reader().setReadingLimits({20, 5, 10});
    const auto rows =
        query(service.databaseFile(), "SELECT id FROM books WHERE stok >= 3 ORDER BY id");
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(client->borrow(rows[0][0]));
    const std::string loan = client->loanOf(rows[0][0]);
    PdfView* const view = client->reader().viewOf(0);
    TReaderSettings& settings = client->reader().TabSettings().at("TabSheet1");
    // Reading until a report is under way, then leaving the book alone.
    ASSERT_TRUE(waitUntil(
        [&] {
            // A pointer movement at each poll keeps the book from turning idle. The movements stop
            // as soon as a report is out, and from then on the idle time runs.
            emit view->mouseMove(Qt::NoButton, Qt::NoModifier, Qt::NoButton, 10, 10);
            return settings.TimerTask != nullptr;
        },
        kPatience));
    ASSERT_TRUE(waitUntil([&] { return settings.ReadStatus == 0; }, kPatience));
    // If the report had already come back, the order checked below would hold without the case
    // this test is about, so the run must not count as a pass.
    ASSERT_NE(settings.TimerTask, nullptr) << "the book went idle after the report came back";
    ASSERT_TRUE(client->waitForOpenBooks(0));
    EXPECT_EQ(client->dialogs.texts(), std::vector<std::string>{Reader::kAutoReturnText});
    ASSERT_TRUE(waitUntil(
        [&] {
            return !query(service.databaseFile(),
                          "SELECT id FROM loans WHERE returned_at IS NOT NULL AND id = " + loan)
                        .empty();
        },
        kPatience));

    // What the service heard about this loan, in order.
    std::vector<std::string> heard;
    for (const testing::RawRequest& request : wire.requests()) {
        // The ampersand after the number matters: without it, loan 1 would also match the reports
        // of loan 12.
        if (request.target() == "/api/wl/updateReadStatus" &&
            request.body.starts_with("id_baca=" + loan + "&")) {
            // Keeps the tail of the body, so "id_baca=12&status=1" becomes "status=1".
            heard.push_back(request.body.substr(request.body.find("status=")));
        } else if (request.target() == "/api/wl/bookReturn") {
            // Taken without looking at the loan, as this client borrows a single book.
            heard.push_back("return");
        }
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"status=1", "status=0", "return"}));
}

}  // namespace
}  // namespace library
