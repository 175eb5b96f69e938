// What impatient members do to the reader, in the real main window against the real reference
// service: a double click on "BACA" while a question is open, grants and automatic returns that
// arrive while a box is open, a borrowing that fails away from the detail page, a refused return,
// and a logout while a return still retries, followed by another member's login.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/bookdata/ReadingJournal.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "service/BoxGate.h"
#include "tests/app/LibraryRecords.h"
#include "tests/app/ReaderClient.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RecordingTcpProxy.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::OtherDemoEmail;
using reference_service::testing::OtherDemoPassword;
using reference_service::testing::ServiceProcess;
using testing::query;
using testing::RecordingDialogs;
using testing::waitUntil;
using namespace std::chrono_literals;

// One service with a fault file the test switches, the wire recorded, and a client logged in.
class ImpatientMemberTest : public ::testing::Test {
protected:
    void SetUp() override {
        faults_ = testing::IsolatedEnvironment::current().root() /
                  ("faults-" + std::to_string(++runs_) + ".txt");
        setFaults({});
        service_ = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"--fault-file", faults_.string()});
        wire_ = std::make_unique<testing::RecordingTcpProxy>(service_->port());
        client_ = std::make_unique<ReaderClient>(wire_->baseUrl());
        ASSERT_TRUE(client_->startAndShowLogin());
        ASSERT_TRUE(client_->logInToHomePage(DemoEmail, DemoPassword));
        reader().setRetryPolicy({{20ms, 20ms, 20ms}, 10s});
        reader().setSettleLimit(3s);
        books_ = testing::booksInStock(service_->databaseFile(), 3);
        ASSERT_GE(books_.size(), 4u);
    }
    void TearDown() override {
        client_->dialogs.stopHoldingBoxes();
        setFaults({});
        client_->returnEverything();
        client_->idle();
        client_.reset();
        wire_.reset();
        service_.reset();
    }

    void setFaults(const std::vector<std::string>& rules) {
        std::ofstream out(faults_, std::ios::trunc);
        for (const std::string& rule : rules) {
            out << rule << '\n';
        }
    }
    std::vector<std::vector<std::string>> db(const std::string& sql) const {
        return query(service_->databaseFile(), sql);
    }
    int openLoansOf(const std::string& id) const {
        return static_cast<int>(
            db("SELECT id FROM loans WHERE returned_at IS NULL AND book_id = '" + id + "'").size());
    }
    bool returned(const std::string& loan) const {
        return !db("SELECT id FROM loans WHERE returned_at IS NOT NULL AND id = " + loan).empty();
    }
    std::optional<Json> document(const std::string& loan, const std::string& kind) const {
        return testing::storedDocument(service_->databaseFile(), loan, kind);
    }
    std::string memberId(const std::string& email) const {
        return db("SELECT id FROM members WHERE email = '" + email + "'").at(0).at(0);
    }
    bool boxShown(const std::string& prefix) const { return client_->showedBox(prefix); }

    Reader& reader() const { return client_->reader(); }
    ReaderClient& client() const { return *client_; }
    const std::string& book(std::size_t index) const { return books_.at(index); }
    BoxGate& gate() const { return client_->main().boxGate(); }

    // The member makes something in the loan: one rectangle and one copied passage.
    void annotate(const std::string& id, const std::string& passage) {
        const std::string tab = client().tabOf(id);
        TReaderSettings& settings = reader().TabSettings().at(tab);
        settings.AnnotationObject["data"].push_back(
            {{"page", 1}, {"type", "RECTANGLE"}, {"color", 255}, {"note", passage}});
        settings.TextCopyObject["data"].push_back({{"halaman", "2"}, {"text", passage}});
        reader().annotationDocumentChanged(settings.IdBaca);
    }

    std::unique_ptr<ServiceProcess> service_;
    std::unique_ptr<testing::RecordingTcpProxy> wire_;
    std::unique_ptr<ReaderClient> client_;
    std::vector<std::string> books_;
    std::filesystem::path faults_;
    static inline int runs_ = 0;
};

// The double click of a book read before: the second "BACA" arrives while the first one's resume
// question is open, and so does the grant of another book. One tab, one loan; the other grant
// opens once the question is answered, and each tab keeps its own page.
TEST_F(ImpatientMemberTest, ADoubleClickDuringTheResumeQuestionOpensOneTabOnOneLoan) {
    ASSERT_TRUE(client().borrow(book(0)));
    reader().viewOf(0)->setPageIndex(2);
    client().returnActive();
    ASSERT_TRUE(client().idle());
    ASSERT_TRUE(waitUntil([&] { return openLoansOf(book(0)) == 0; }, kPatience));

    bool answered = false;
    client().dialogs.holdBoxesOpen([&](const RecordingDialogs::Shown& box) {
        if (box.text != Reader::kResumeQuestion || answered) {
            client().dialogs.closeBox(true);
            return;
        }
        // The second click, then another book from a chart, whose grant arrives meanwhile.
        client().send("baca", {book(0)}, BrowserViewId::Chromium3);
        client().send("bacaSection", {book(1)}, BrowserViewId::Chromium6);
        EXPECT_TRUE(waitUntil([&] { return openLoansOf(book(1)) == 1 && gate().waiting() > 0; },
                              kPatience));
        EXPECT_EQ(reader().OpenBookCount(), 1);
        answered = true;
        client().dialogs.closeBox(true);
    });
    ASSERT_TRUE(client().showDetail(book(0)));
    client().send("baca", {book(0)}, BrowserViewId::Chromium3);
    ASSERT_TRUE(client().waitForOpenBooks(2));
    ASSERT_TRUE(answered);
    EXPECT_EQ(openLoansOf(book(0)), 1);
    const auto texts = client().dialogs.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Reader::kResumeQuestion), 1);
    EXPECT_EQ(client().main().pageControl()->currentWidget()->objectName().toStdString(),
              client().tabOf(book(1)));
    EXPECT_EQ(reader().TabSettings().at(client().tabOf(book(0))).CurrentPage.substr(0, 2), "3/");
    EXPECT_EQ(client().pageBox().substr(0, 2), "1/");
    EXPECT_EQ(client().dialogs.openBoxes(), 0);
}

// The book goes idle while the member has the return question open: the automatic return waits
// for the answer. Yes returns it once; No lets the automatic return go ahead after the box.
TEST_F(ImpatientMemberTest, AnAutomaticReturnWaitsForTheReturnQuestion) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        reader().setReadingLimits({20, 3, 5});
        ASSERT_TRUE(client().borrow(book(2)));
        const std::string loan = client().loanOf(book(2));
        client().dialogs.clear();
        client().dialogs.holdBoxesOpen([&](const RecordingDialogs::Shown& box) {
            if (box.text == Reader::kReturnQuestion) {
                // The idle report's completion arrives and waits for the box.
                EXPECT_TRUE(waitUntil([&] { return gate().waiting() > 0; }, kPatience));
                EXPECT_EQ(reader().OpenBookCount(), 1);
            }
            client().dialogs.closeBox(answer);
        });
        reader().btnReturnClick();
        ASSERT_TRUE(client().waitForOpenBooks(0));
        ASSERT_TRUE(waitUntil([&] { return returned(loan); }, kPatience));
        ASSERT_TRUE(
            waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
        const auto texts = client().dialogs.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), Reader::kAutoReturnText), answer ? 0 : 1);
        std::size_t returns = 0;
        for (const auto& request : wire_->requests()) {
            returns += request.target() == "/api/wl/bookReturn" &&
                       request.body.find("id_baca=" + loan + "&") != std::string::npos;
        }
        EXPECT_EQ(returns, 1u);
        client().dialogs.stopHoldingBoxes();
        reader().setReadingLimits({});
    }
}

// A borrowing from a chart that the service refuses leaves the chart in front, never the detail
// page of a book opened before.
TEST_F(ImpatientMemberTest, AFailedBorrowingFromAChartLeavesTheChartInFront) {
    const auto empty = db("SELECT id FROM books WHERE stok = 0 LIMIT 1");
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_TRUE(client().showDetail(book(3)));
    client().send("topChart");
    ASSERT_TRUE(client().idle());
    client().dialogs.clear();
    client().send("bacaSection", {empty[0][0]}, BrowserViewId::Chromium6);
    ASSERT_TRUE(waitUntil([&] { return !client().dialogs.texts().empty(); }, kPatience));
    ASSERT_TRUE(client().idle());
    EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium6);
    EXPECT_TRUE(client().main().isBrowserPanelInFront());
    EXPECT_EQ(reader().OpenBookCount(), 0);
    // "BACA" on that chart row again is not ignored as if it were still being borrowed.
    client().dialogs.clear();
    client().send("bacaSection", {empty[0][0]}, BrowserViewId::Chromium6);
    EXPECT_TRUE(waitUntil([&] { return !client().dialogs.texts().empty(); }, kPatience));
}

// "Auth Failed" at the return (a login elsewhere): what the member made is kept, a box says so,
// and the next loan of the book takes it over, page included, and delivers it.
TEST_F(ImpatientMemberTest, ARefusedReturnKeepsWhatTheMemberMadeForTheNextLoan) {
    ASSERT_TRUE(client().borrow(book(1)));
    const std::string loan = client().loanOf(book(1));
    reader().viewOf(0)->setPageIndex(3);
    annotate(book(1), "kept through a refusal");
    setFaults({"/api/wl/bookReturn:auth-failed"});
    client().returnActive();
    ASSERT_TRUE(boxShown("Buku "));
    ASSERT_TRUE(client().idle());
    const auto refused = reader().journal()->entry(loan);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->refused);
    EXPECT_FALSE(returned(loan));

    setFaults({});
    client().dialogs.clear();
    client().dialogs.scriptConfirmation(true);
    ASSERT_TRUE(client().borrow(book(1)));
    EXPECT_EQ(reader().viewOf(0)->pageIndex(), 3);
    const Json& made = reader().TabSettings().at(client().tabOf(book(1))).AnnotationObject;
    EXPECT_EQ(std::count_if(made["data"].begin(), made["data"].end(),
                            [](const Json& entry) {
                                return entry.value("note", "") == "kept through a refusal";
                            }),
              1);
    const std::string again = client().loanOf(book(1));
    client().returnActive();
    ASSERT_TRUE(waitUntil([&] { return returned(again); }, kPatience));
    ASSERT_TRUE(waitUntil([&] { return document(again, "copied_texts").has_value(); }, kPatience));
    EXPECT_NE(document(again, "annotations")->dump().find("kept through a refusal"),
              std::string::npos);
    EXPECT_NE(document(again, "copied_texts")->dump().find("kept through a refusal"),
              std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return reader().journal()->entries().empty(); }, kPatience));
}

// A logout while the return cannot get through: one more attempt, then the login page; the
// return stays in the first member's journal. The next member's login never sends it; the first
// member's next login does, under their own login, and a box names the book.
TEST_F(ImpatientMemberTest, AReturnOwedAtLogoutGoesOnlyUnderTheBorrowersLogin) {
    ASSERT_TRUE(client().borrow(book(2)));
    const std::string loan = client().loanOf(book(2));
    const std::string title = reader().OpenBooks().at(book(2)).judul;
    reader().viewOf(0)->setPageIndex(2);
    annotate(book(2), "owed at logout");
    setFaults({"/api/wl/bookReturn:close"});
    client().returnActive();
    client().dialogs.scriptConfirmation(true);
    client().send("logout");
    ASSERT_TRUE(waitUntil([&] { return client().url().ends_with("/login.html"); }, kPatience));
    ASSERT_TRUE(waitUntil([&] { return !reader().returnsInFlight(); }, kPatience));
    EXPECT_FALSE(returned(loan));

    // The other member reads and returns a book meanwhile, with the service reachable again.
    setFaults({});
    ASSERT_TRUE(client().logInToHomePage(OtherDemoEmail, OtherDemoPassword));
    ASSERT_TRUE(client().borrow(book(3)));
    client().returnActive();
    ASSERT_TRUE(waitUntil([&] { return openLoansOf(book(3)) == 0; }, kPatience));
    ASSERT_TRUE(client().idle());
    EXPECT_FALSE(returned(loan));
    client().dialogs.scriptConfirmation(true);
    client().send("logout");
    ASSERT_TRUE(waitUntil([&] { return client().url().ends_with("/login.html"); }, kPatience));

    client().dialogs.clear();
    ASSERT_TRUE(client().logInToHomePage(DemoEmail, DemoPassword));
    ASSERT_TRUE(boxShown(std::string(Reader::kDeliveredText) + title));
    ASSERT_TRUE(waitUntil([&] { return returned(loan); }, kPatience));
    EXPECT_EQ(db("SELECT page_index FROM loans WHERE id = " + loan).at(0).at(0), "2");
    ASSERT_TRUE(waitUntil([&] { return document(loan, "copied_texts").has_value(); }, kPatience));
    EXPECT_NE(document(loan, "annotations")->dump().find("owed at logout"), std::string::npos);

    // Every request about that loan carried the borrower's login.
    const std::string borrower = memberId(DemoEmail);
    std::size_t aboutLoan = 0;
    for (const auto& request : wire_->requests()) {
        const bool about = (request.target() == "/api/wl/bookReturn" &&
                            request.body.find("id_baca=" + loan + "&") != std::string::npos) ||
                           ((request.target() == "/api/wl/saveAnotasi" ||
                             request.target() == "/api/wl/copyText") &&
                            request.body.find("owed at logout") != std::string::npos);
        if (about) {
            ++aboutLoan;
            EXPECT_EQ(request.header("USERID"), borrower) << request.target();
        }
    }
    EXPECT_GE(aboutLoan, 4u);
}

// Logout while the service hangs, with a book open: the owed return gets its one attempt, the
// logout request gives up within its own short time-out, and the member watches the loading page
// in front the whole time, never the emptied reader.
TEST_F(ImpatientMemberTest, ALogoutAgainstAHangingServiceShowsTheLoadingPageThenTheLoginPage) {
    ASSERT_TRUE(client().borrow(book(0)));
    ASSERT_FALSE(client().main().isBrowserPanelInFront());
    // Every request waits past the settle's 3 s; the logout request 10 s in all.
    setFaults({"*:latency:4000", "/api/wl/executeLogout:latency:6000"});
    client().dialogs.scriptConfirmation(true);
    const auto confirmed = std::chrono::steady_clock::now();
    client().send("logout");
    const auto loadingInFront = [&] {
        return client().main().isBrowserPanelInFront() &&
               client().main().frontView() == BrowserViewId::Chromium1 &&
               client().url().ends_with("/loading.html");
    };
    ASSERT_TRUE(waitUntil(loadingInFront, kPatience));
    const auto logoutSent = [&] {
        const auto requests = wire_->requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
            return request.target() == "/api/wl/executeLogout";
        });
    };
    ASSERT_TRUE(waitUntil(logoutSent, kPatience));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(loadingInFront());
    ASSERT_TRUE(waitUntil([&] { return client().url().ends_with("/login.html"); }, kPatience));
    const auto loggedOut = std::chrono::steady_clock::now();
    EXPECT_TRUE(client().main().isBrowserPanelInFront());
    // The request's own limit is 4 s; the rest is room for a loaded machine, short of the 10 s
    // the service keeps it waiting.
    EXPECT_LT(loggedOut - sent, 8s);
    // The settle's 3 s and the request's 4 s.
    EXPECT_LT(loggedOut - confirmed, 10s);
}

}  // namespace
}  // namespace library
