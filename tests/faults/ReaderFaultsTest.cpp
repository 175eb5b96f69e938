// Borrowing, reading and returning under every fault: the book download, read permission, the
// saved annotations, the return with its two documents and the read-status report. Every book
// either reaches the service with its page and both documents, or the member is told by name.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "tests/faults/CellExpectations.h"
#include "tests/faults/FaultMatrix.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

using View = BrowserViewId;
using namespace std::chrono_literals;

constexpr const char* kLogin = "Chromium1 login.html";
constexpr const char* kDetail = "Chromium3 detail.html";
constexpr const char* kSavedAnnotationsPath = "/api/wl/fileAnotasi/*";

class ReaderFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = std::make_unique<FaultyService>();
        client_ = std::make_unique<MatrixClient>(service_->baseUrl());
        ASSERT_TRUE(client_->startAndShowLogin());
        ASSERT_TRUE(client_->logIn());
        for (const auto& row :
             service_->query("SELECT id FROM books WHERE stok >= 2 ORDER BY id")) {
            books_.push_back(row.at(0));
        }
        ASSERT_GE(books_.size(), 20u);
    }
    static void TearDownTestSuite() {
        table_.write();
        client_.reset();
        service_.reset();
    }
    void SetUp() override {
        reader().setReadingLimits({});
        reader().setRetryPolicy({{10ms, 10ms}, 5s});
    }

    static MatrixClient& client() { return *client_; }
    static FaultyService& service() { return *service_; }
    static Reader& reader() { return client().main().reader(); }
    // A book no earlier cell has touched: a late grant or return of one cell never meets the next.
    static std::string nextBook() { return books_.at(next_++ % books_.size()); }

    static void loggedInWithNoBook() {
        if (!client().url(View::Chromium1).ends_with("/index.html") ||
            !client().main().header().PanelHeader->isVisible()) {
            ASSERT_TRUE(client().logIn());
        }
        ASSERT_EQ(reader().OpenBookCount(), 0);
        ASSERT_TRUE(client().idle());
    }
    static void showDetail(const std::string& id) {
        client().send("detail", {id});
        ASSERT_TRUE(waitUntil(
            [&] {
                return client().url(View::Chromium3).ends_with("/detail.html") && client().idle() &&
                       answerText(client().service().DetailContentJson->at("data"), "id") == id;
            },
            kPatience));
    }
    static void borrow(const std::string& id) {
        showDetail(id);
        client().send("baca", {id}, View::Chromium3);
    }
    static bool opened(const std::string& id) {
        return waitUntil([&] { return reader().OpenBooks().contains(id); }, kPatience);
    }
    static std::string judulOf(const std::string& id) {
        return service().query("SELECT judul FROM books WHERE id = '" + id + "'").at(0).at(0);
    }
    static std::string loanOf(const std::string& id) { return reader().OpenBooks().at(id).id_baca; }
    static void returnActive() {
        client().dialogs.scriptConfirmation(true);
        reader().btnReturnClick();
    }
    static bool shown(const std::string& part) {
        const auto texts = client().dialogs.texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(part) != std::string::npos;
        });
    }
    // The service holds the loan's page and both documents.
    static bool serviceHoldsBook(const std::string& loan, int page) {
        const auto returned = service().query(
            "SELECT page_index FROM loans WHERE returned_at IS NOT NULL AND id = " + loan);
        const auto kinds =
            service().query("SELECT DISTINCT kind FROM member_documents WHERE loan_id = " + loan);
        return !returned.empty() && returned[0][0] == std::to_string(page) && kinds.size() == 2;
    }
    // What no book may end as: neither at the service nor named to the member.
    static void expectBookAccountedFor(const std::string& loan, const std::string& judul,
                                       int page) {
        const bool accounted =
            waitUntil([&] { return serviceHoldsBook(loan, page) || shown("Buku " + judul + " "); },
                      kPatience);
        EXPECT_TRUE(accounted) << "loan " << loan << " of \"" << judul << "\" is lost";
    }
    static void record(const std::string& request, Fault fault) {
        table_.record(request, fault,
                      outcomeOf(client().dialogs.texts(), client().whereTheMemberIs()));
        EXPECT_FALSE(client().stuckOnLoadingPage());
        EXPECT_TRUE(service().process().isRunning());
    }
    static bool settlesAt(const std::string& where, std::size_t boxes) {
        return waitUntil(
            [&] {
                return client().dialogs.texts().size() >= boxes &&
                       client().whereTheMemberIs() == where && client().idle();
            },
            kPatience);
    }

    static inline std::unique_ptr<FaultyService> service_;
    static inline std::unique_ptr<MatrixClient> client_;
    static inline std::vector<std::string> books_;
    static inline std::size_t next_ = 0;
    static inline MatrixTable table_{"4", "Reader"};
};

TEST_F(ReaderFaults, BorrowingFailsWithTheReasonAndTheDetailPageBack) {
    struct Row {
        std::string request;
        std::string path;
        std::function<Expected(Fault)> expected;
    };
    const Row rows[] = {
        {"book download", "/pc/flr/*",
         [](Fault fault) -> Expected {
             switch (fault) {
                 case Fault::Http500:
                     return {{"Jaringan Error dengan Status : 500"}, kDetail};
                 // Bytes that are no PDF: the loan granted for them goes straight back and the
                 // member is back on the detail page. The download carries no member headers, so
                 // "Auth Failed" is just such bytes.
                 case Fault::NotJson:
                 case Fault::AuthFailed:
                     return {{"Error Exception #1287 : "}, kDetail};
                 default:
                     return {{"Request Error #671: " + failureTextOf(fault)}, kDetail};
             }
         }},
        {"read permission", "/api/wl/requestBaca",
         [](Fault fault) -> Expected {
             if (fault == Fault::AuthFailed) {
                 return {{Reader::kAuthText}, kLogin};
             }
             return {{failureTextOf(fault)}, kDetail};
         }},
    };
    for (const Row& row : rows) {
        for (const Fault fault : kFaults) {
            const std::string cell = row.request + " × " + faultLabel(fault);
            SCOPED_TRACE(cell);
            const CellWatchdog watchdog(cell, std::chrono::seconds(120));
            loggedInWithNoBook();
            const std::string id = nextBook();
            showDetail(id);
            client().dialogs.clear();
            service().set(fault, row.path);
            client().send("baca", {id}, View::Chromium3);
            const Expected expected = row.expected(fault);
            const bool settled = settlesAt(expected.where, expected.boxes.size());
            service().clear();
            record(row.request, fault);
            EXPECT_TRUE(settled);
            expectBoxes(client().dialogs.texts(), expected.boxes);
            EXPECT_EQ(client().whereTheMemberIs(), expected.where);
            EXPECT_EQ(reader().OpenBookCount(), 0);
            // No loan is left open for a book that did not open. A grant whose reply was lost
            // (too late, or cut off) is the exception: the service holds it until the member
            // borrows the book again, which hands back that same loan.
            const bool replyLost = row.path == "/api/wl/requestBaca" &&
                                   (fault == Fault::TimedOut || fault == Fault::Dropped);
            if (!replyLost) {
                EXPECT_TRUE(waitUntil(
                    [&] {
                        return service()
                            .query(
                                "SELECT id FROM loans WHERE returned_at IS NULL AND book_id = '" +
                                id + "'")
                            .empty();
                    },
                    kPatience));
            }
        }
    }
}

TEST_F(ReaderFaults, SavedAnnotationsThatCannotBeFetchedAreNeverWiped) {
    const std::string request = "saved-annotation download";
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        loggedInWithNoBook();
        const std::string id = nextBook();
        // A first loan leaves a saved document behind.
        borrow(id);
        ASSERT_TRUE(opened(id));
        const std::string first = loanOf(id);
        reader().TabSettings().begin()->second.AnnotationObject["data"].push_back(
            {{"page", 0}, {"type", "RECTANGLE"}, {"color", 255}});
        returnActive();
        ASSERT_TRUE(waitUntil([&] { return serviceHoldsBook(first, 0); }, kPatience));

        client().dialogs.clear();
        service().set(fault, kSavedAnnotationsPath);
        borrow(id);
        // The book opens on an empty document, with a warning.
        ASSERT_TRUE(opened(id));
        ASSERT_TRUE(settlesAt("reader", 1));
        const std::string second = loanOf(id);
        // Still out of reach at the return, with nothing made in this loan: the return goes,
        // and no annotation document at all (never an empty one over the saved document).
        returnActive();
        ASSERT_TRUE(waitUntil([&] { return !reader().returnsInFlight(); }, kPatience));
        EXPECT_FALSE(
            service()
                .query("SELECT id FROM loans WHERE returned_at IS NOT NULL AND id = " + second)
                .empty());
        service().clear();
        record(request, fault);
        const std::string reason = fault == Fault::NotJson      ? "dokumen bukan objek JSON"
                                   : fault == Fault::AuthFailed ? "dokumen tanpa \"data\""
                                                                : failureTextOf(fault);
        expectBoxes(client().dialogs.texts(),
                    {Reader::kSavedAnnotationsText + reason, Reader::kReturnQuestion});
        const auto saved = service().query(
            "SELECT body FROM member_documents WHERE kind = 'annotations' AND loan_id IN (" +
            first + ", " + second + ")");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_NE(saved[0][0].find("RECTANGLE"), std::string::npos);
    }
}

TEST_F(ReaderFaults, EveryReturnReachesTheServiceOrNamesTheBook) {
    for (const auto& [request, path] : {
             std::pair{"book return", "/api/wl/bookReturn"},
             std::pair{"save annotations", "/api/wl/saveAnotasi"},
             std::pair{"save copied texts", "/api/wl/copyText"},
         }) {
        for (const Fault fault : kFaults) {
            const std::string cell = std::string(request) + " × " + faultLabel(fault);
            SCOPED_TRACE(cell);
            const CellWatchdog watchdog(cell, std::chrono::seconds(120));
            loggedInWithNoBook();
            const std::string id = nextBook();
            borrow(id);
            ASSERT_TRUE(opened(id));
            const std::string loan = loanOf(id);
            const std::string judul = judulOf(id);
            reader().viewOf(0)->setPageIndex(3);
            reader().TabSettings().begin()->second.AnnotationObject["data"].push_back(
                {{"page", 3}, {"type", "RECTANGLE"}, {"color", 255}});
            client().dialogs.clear();
            service().set(fault, path);
            // The same return as by hand, as the logout sends it: it says when it has ended, so
            // a box that comes after the last retry is seen too.
            bool ended = false;
            reader().returnAllBooks([&] { ended = true; });
            ASSERT_TRUE(waitUntil([&] { return ended; }, kPatience));
            service().clear();
            expectBookAccountedFor(loan, judul, 3);
            record(request, fault);
            EXPECT_EQ(reader().OpenBookCount(), 0);
            EXPECT_EQ(client().whereTheMemberIs(), "reader");
            // The member's next login delivers what the journal still owes; a refusal waits
            // for the next loan of the book instead.
            ASSERT_TRUE(client().logIn());
            ASSERT_TRUE(waitUntil([&] { return !reader().returnsInFlight(); }, kPatience));
            if (fault != Fault::AuthFailed) {
                EXPECT_TRUE(waitUntil([&] { return serviceHoldsBook(loan, 3); }, kPatience))
                    << "loan " << loan;
            }
        }
    }
}

TEST_F(ReaderFaults, AFailedReadStatusReportKeepsTheBookOpen) {
    const std::string request = "read status report";
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        loggedInWithNoBook();
        const std::string id = nextBook();
        // A report every few ticks; the answer is never read.
        reader().setReadingLimits({20, 3, 100000});
        service().set(fault, "/api/wl/updateReadStatus");
        borrow(id);
        ASSERT_TRUE(opened(id));
        const std::string loan = loanOf(id);
        client().dialogs.clear();
        TReaderSettings& settings = reader().TabSettings().begin()->second;
        ASSERT_TRUE(waitUntil([&] { return settings.TimerTask != nullptr; }, kPatience));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto found = reader().TabSettings().find("TabSheet1");
                return found != reader().TabSettings().end() &&
                       found->second.TimerTask == nullptr &&
                       found->second.TimerChecking->isActive();
            },
            kPatience));
        reader().setReadingLimits({});
        service().clear();
        record(request, fault);
        EXPECT_TRUE(client().dialogs.texts().empty());
        EXPECT_EQ(reader().OpenBookCount(), 1);
        returnActive();
        expectBookAccountedFor(loan, judulOf(id), 0);
        EXPECT_TRUE(waitUntil([&] { return serviceHoldsBook(loan, 0); }, kPatience));
    }
}

}  // namespace
}  // namespace library::testing
