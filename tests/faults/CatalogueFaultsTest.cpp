// The catalogue requests of a logged-in member under every fault: the home chain after login,
// "Selebihnya", the section, category and chart pages, book detail, both searches and logout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "flows/CatalogueRequest.h"
#include "tests/faults/CellExpectations.h"
#include "tests/faults/FaultMatrix.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

using View = BrowserViewId;

// Both constants are spelled the way whereTheMemberIs builds its result, view name, space, last
// part of the address, because the rows compare them with ==.
constexpr const char* kHome = "Chromium1 index.html";
constexpr const char* kLogin = "Chromium1 login.html";

// One service and one logged-in client serve all tests of the suite, so a cell starts from
// wherever the previous one left the member. Each row therefore brings the client to its own
// starting point in prepare instead of relying on test order.
class CatalogueFaults : public ::testing::Test {
protected:
    // The service has to exist first, since the client is built from its base URL. The queried
    // book must have at least one copy in stock; ordering by id makes the choice repeatable.
    static void SetUpTestSuite() {
        service_ = std::make_unique<FaultyService>();
        client_ = std::make_unique<MatrixClient>(service_->baseUrl());
        ASSERT_TRUE(client_->startAndShowLogin());
        ASSERT_TRUE(client_->logIn());
        const auto books = service_->query("SELECT id FROM books WHERE stok >= 1 ORDER BY id");
        ASSERT_FALSE(books.empty());
        book_ = books[0][0];
    }
    // The table is written once all tests have added their rows. The client goes before the
    // service, so it never outlives the server it talks to.
    static void TearDownTestSuite() {
        table_.write();
        client_.reset();
        service_.reset();
    }

    static MatrixClient& client() { return *client_; }
    static FaultyService& service() { return *service_; }
    // Logs in again only when needed, for example after an "Auth Failed" cell that ended on
    // login.html. The address alone is not enough: the header bar must be visible too.
    static void onHomePage() {
        if (!client().url(View::Chromium1).ends_with("/index.html") ||
            !client().main().header().PanelHeader->isVisible()) {
            ASSERT_TRUE(client().logIn());
        }
        ASSERT_TRUE(client().idle());
    }
    // Does nothing but check for idleness when the login page is already showing. Otherwise the
    // answer to the logout question is scripted before the message is sent, because the question
    // comes up while the logout is being handled.
    static void loggedOut() {
        if (!client().url(View::Chromium1).ends_with("/login.html")) {
            client().dialogs.scriptConfirmation(true);
            client().send("logout");
            ASSERT_TRUE(waitUntil(
                [] { return client().url(View::Chromium1).ends_with("/login.html"); }, kPatience));
        }
        ASSERT_TRUE(client().idle());
    }

    // One request of the matrix. The steps are functions because runRow repeats them for each
    // fault, and `path` is the service path that the fault is bound to.
    struct Row {
        std::string request;
        std::string path;
        std::function<void()> prepare;
        std::function<void()> trigger;
        std::function<Expected(Fault)> expected;
    };

    static void runRow(const Row& row) {
        for (const Fault fault : kFaults) {
            const std::string cell = row.request + " × " + faultLabel(fault);
            SCOPED_TRACE(cell);
            const CellWatchdog watchdog(cell, std::chrono::seconds(120));
            // Runs while no fault is set, so a login or logout needed here succeeds. The boxes it
            // causes are dropped by the clear that follows and do not count towards the cell; only
            // then is the fault set and the request triggered.
            row.prepare();
            client().dialogs.clear();
            service().set(fault, row.path);
            row.trigger();
            const Expected expected = row.expected(fault);
            // Waits for the boxes, the end of the request and the final place together, since they
            // need not come at the same moment. The box count is a minimum: a surplus box does not
            // hold up the wait, but expectBoxes then fails on the count.
            const bool settled = waitUntil(
                [&] {
                    return client().dialogs.texts().size() >= expected.boxes.size() &&
                           client().main().currentRequestTask() == nullptr &&
                           client().whereTheMemberIs() == expected.where;
                },
                kPatience);
            // Lifted before anything is checked, so that the next cell's prepare meets a working
            // service even if this cell fails.
            service().clear();
            const auto boxes = client().dialogs.texts();
            const std::string where = client().whereTheMemberIs();
            // Recorded before the expectations, so the table shows what really happened in a
            // failing cell too. The EXPECT checks let the loop go on to the remaining faults.
            table_.record(row.request, fault, outcomeOf(boxes, where));
            EXPECT_TRUE(settled);
            expectBoxes(boxes, expected.boxes);
            EXPECT_EQ(where, expected.where);
            EXPECT_FALSE(client().stuckOnLoadingPage());
            EXPECT_TRUE(service().process().isRunning());
        }
    }

    // The start-up chain after login: the failure in a warning box, then the login page.
    static Expected chainFailure(const std::string& tag, Fault fault) {
        // With the tag "#410 " an HTTP 500 gives the prefix "#410 HTTP/1.1 500", while "Auth
        // Failed" stands without a tag.
        return {{fault == Fault::AuthFailed ? "Auth Failed" : tag + failureTextOf(fault)}, kLogin};
    }
    // A page request: its error box, then the row's view; "Auth Failed" leads to the login page.
    static Expected pageFailure(const std::string& tag, std::string_view authText,
                                const std::string& errorWhere, Fault fault) {
        // The authentication text replaces tag and failure text alike, and `errorWhere` is
        // ignored. For section detail, HTTP 500 expects "#484 HTTP/1.1 500" on the home page, but
        // "Auth Failed" expects the bare text on the login page.
        if (fault == Fault::AuthFailed) {
            return {{std::string(authText)}, kLogin};
        }
        return {{tag + failureTextOf(fault)}, errorWhere};
    }

    // Dereferences the menu the client holds, so it may only be called after a login has loaded
    // it. The triggers call it after onHomePage has run.
    static const Json& menu() { return *client().service().CategoryJson; }
    // Read from the database, not from the client; at() throws if there is no section.
    static std::string firstSection() {
        return service().query("SELECT id FROM home_sections ORDER BY position").at(0).at(0);
    }

    static inline std::unique_ptr<FaultyService> service_;
    static inline std::unique_ptr<MatrixClient> client_;
    static inline std::string book_;
    // The first argument leads the file name and so decides where this group stands in the
    // combined table.
    static inline MatrixTable table_{"3", "Catalogue (logged in)"};
};

TEST_F(CatalogueFaults, TheHomeChainAfterLogin) {
    // Sends the bare message instead of calling logIn, which waits for a home page that the fault
    // keeps from appearing.
    const auto login = [] {
        client().send("login", {std::string(reference_service::testing::DemoEmail),
                                std::string(reference_service::testing::DemoPassword)});
    };
    for (const auto& [request, path, tag] : {
             std::tuple{"banners", "/api/wl/listBanner", "#410 "},
             std::tuple{"category menu", "/api/wl/menu", "#431 "},
             std::tuple{"home page, first page", "/api/wl/listHomepage", "#457 "},
         }) {
        // Each cell starts logged out, because the login itself is what triggers the request under
        // test. The tag is copied into the closure as a string of its own.
        runRow({request, path, [] { loggedOut(); }, login,
                [tag = std::string(tag)](Fault fault) { return chainFailure(tag, fault); }});
    }
}

TEST_F(CatalogueFaults, FurtherHomePagesStaySilent) {
    // The member has moved on: a failed further page shows nothing and keeps the page.
    runRow({"home page, \"Selebihnya\"", "/api/wl/listHomepage",
            [] {
                // A fresh login resets how much of the home page is loaded. The first page uses
                // the same service path, so it must be complete before runRow sets the fault, and
                // the assertion makes sure that sections are left for "loadMore" to fetch.
                loggedOut();
                ASSERT_TRUE(client().logIn());
                ASSERT_LT(client().main().homeFlows().HomeLoadedTotal(),
                          client().main().homeFlows().HomeSectionCount());
            },
            [] { client().send("loadMore"); },
            [](Fault) {
                // The fault is ignored on purpose: even "Auth Failed" must not move the member to
                // the login page here.
                return Expected{{}, kHome};
            }});
}

TEST_F(CatalogueFaults, ThePageRequests) {
    using namespace page_answer_rows;
    const auto prepare = [] { onHomePage(); };
    runRow({"section detail", "/api/wl/listHomepageDetail", prepare,
            [] {
                client().send("homeDetail", {firstSection(), std::string("Judul")});
            },
            [](Fault fault) {
                return pageFailure("#484 ", kHomeSectionDetail.authenticationText, kHome, fault);
            }});
    runRow({"category content", "/api/wl/listContentCategory", prepare,
            [] {
                // The ids come from the first department and its first category in the loaded
                // menu, so the request names entries that the service itself supplied.
                const Json& department = menu().at("data_departemen").at(0);
                const Json& category = department.at("data_kategori").at(0);
                client().send(
                    "kategoriKonten",
                    {answerText(department, "id_departemen"), answerText(category, "id_kategori"),
                     std::string("1"), answerText(category, "nama_kategori")});
            },
            [](Fault fault) {
                return pageFailure("#512 ", kCategoryContent.authenticationText, kHome, fault);
            }});
    runRow({"sub-category content", "/api/wl/listContentSubCategory", prepare,
            [] {
                // Goes one level deeper than the category row and sends the sub-category's id and
                // name in place of the category's. at() throws if the first category has no
                // sub-category.
                const Json& department = menu().at("data_departemen").at(0);
                const Json& sub =
                    department.at("data_kategori").at(0).at("data_sub_kategori").at(0);
                client().send(
                    "subKategoriKonten",
                    {answerText(department, "id_departemen"), answerText(sub, "id_sub_kategori"),
                     std::string("1"), answerText(sub, "nama_sub_kategori")});
            },
            [](Fault fault) {
                return pageFailure("#540 ", kSubCategoryContent.authenticationText, kHome, fault);
            }});
    // The three charts differ in path and message but share one error tag and one authentication
    // text.
    for (const auto& [request, path, message] : {
             std::tuple{"chart \"Banyak Dibaca\"", "/api/wl/listTopRead", "topChart"},
             std::tuple{"chart \"Terakhir Dibaca\"", "/api/wl/listLastRead", "lastRead"},
             std::tuple{"chart \"Terakhir Dilihat\"", "/api/wl/listLastView", "lastView"},
         }) {
        runRow({request, path, prepare,
                [message = std::string(message)] { client().send(message); },
                [](Fault fault) {
                    return pageFailure("#527 ", kChart.authenticationText, kHome, fault);
                }});
    }
    // Book detail and the searches keep their view in front, on the loading page; the header
    // bar leads on.
    runRow({"book detail", "/api/wl/detailKonten", prepare,
            [] { client().send("detail", {book_}); },
            [](Fault fault) {
                // Staying on loading.html passes runRow's stuckOnLoadingPage check only because
                // the header bar is still visible.
                return pageFailure("", kBookDetail.authenticationText, "Chromium3 loading.html",
                                   fault);
            }});
    runRow(
        {"field search", "/api/wl/searching", prepare,
         [] {
             client().send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
         },
         [](Fault fault) {
             return pageFailure("", kSearch.authenticationText, "Chromium7 loading.html", fault);
         }});
    // Uses the same "searching" message as the field search; the second argument, "Kalimat"
    // instead of "Semua", is what leads to the other service path.
    runRow({"sentence search", "/api/wl/searchingKalimat", prepare,
            [] {
                client().send("searching",
                              {std::string("dan"), std::string("Kalimat"), std::int32_t{1}});
            },
            [](Fault fault) {
                return pageFailure("", kSearch.authenticationText, "Chromium7 loading.html", fault);
            }});
}

TEST_F(CatalogueFaults, LogoutEndsOnTheLoginPageWhateverTheServiceSays) {
    runRow({"logout", "/api/wl/executeLogout", [] { onHomePage(); },
            [] {
                // Scripted in the trigger, so that every cell has an answer ready for its own
                // question.
                client().dialogs.scriptConfirmation(true);
                client().send("logout");
            },
            [](Fault) {
                // The question is the only box expected. A failure box from the logout request
                // would raise the count to two and fail the cell.
                return Expected{{"Keluar dari akun anda?"}, kLogin};
            }});
}

}  // namespace
}  // namespace library::testing
