// Several clients at once, each on a connection of its own, mixing reads with loan cycles: every
// request must succeed and every write must be there afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/server/ServiceProcess.h"

namespace reference_service::testing {
namespace {

// Puts parallel load on the service and then checks what it kept. The fixture starts the service
// and logs in before the test; the client threads share that login, but each has its own
// connection and its own book. Because no two threads touch the same book, the final state of each
// one is known in advance. Stock is read before the threads start, and after they have joined it
// is compared again, along with the last returned page and the last annotation document.
constexpr int Clients = 8;
constexpr int Rounds = 60;  // each round: detail, search, borrow, report, return, annotations
constexpr int PagesOfEveryBook = 20;  // the small demo's shortest book

class LoadTest : public SharedServiceTest {
protected:
    static void SetUpTestSuite() { startService({"--quiet"}); }

    void SetUp() override {
        auto client = service().client();
        session = login(client, DemoEmail, DemoPassword)["data"];
        ASSERT_FALSE(session.value("token", "").empty());
    }

    // at() throws when a member is missing, so a refused request cannot pass for a stock of some
    // number.
    int stockOf(httplib::Client& client, const std::string& id) {
        return postForm(client, "/api/wl/detailKonten", {{"id_konten", id}}, sixHeaders(session))
            .at("data")
            .at("stok")
            .get<int>();
    }

    // Written in SetUp, before any thread exists; the threads only read it.
    Json session;
};

TEST_F(LoadTest, ConcurrentClientsLoseNoRequestAndNoWrite) {
    // One book per client, each with a copy on the shelf; the lists of its loans are its own.
    std::vector<std::string> books;
    std::vector<int> stockBefore;
    {
        auto client = service().client();
        // Stops at the eighth book with a copy available, or after id 60 when there are too few.
        for (int id = 1; books.size() < Clients && id <= 60; ++id) {
            const int stock = stockOf(client, std::to_string(id));
            if (stock > 0) {
                books.push_back(std::to_string(id));
                stockBefore.push_back(stock);
            }
        }
    }
    // Each thread uses its number as an index into books, so a shorter list must stop the test
    // here.
    ASSERT_EQ(books.size(), static_cast<std::size_t>(Clients));

    std::atomic<int> failures{0};
    std::atomic<int> requests{0};
    // Runs on all threads at once, so both counters are atomic. It returns whether the answer was
    // a success.
    const auto check = [&](const Json& answer, const char* what) {
        ++requests;
        if (!answer.is_object() || answer.value("code", "") != "200") {
            // Only the first five failures are printed, as the old values 0 to 4 pass; later ones
            // are still counted.
            if (failures++ < 5) {
                ADD_FAILURE() << what << ": " << answer.dump();
            }
            return false;
        }
        return true;
    };
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::jthread> clients;
    for (int c = 0; c < Clients; ++c) {
        // The client's number is copied because the loop goes on changing it. The rest is captured
        // by reference and must outlive the threads.
        clients.emplace_back([&, c] {
            auto http = service().client();
            const auto headers = sixHeaders(session);
            const auto& book = books[static_cast<std::size_t>(c)];
            for (int round = 0; round < Rounds; ++round) {
                check(postForm(http, "/api/wl/detailKonten", {{"id_konten", book}}, headers),
                      "detail");
                check(postForm(
                          http, "/api/wl/searchingKalimat",
                          {{"page", std::to_string(1 + round % 4)}, {"keyword", "gotong royong"}},
                          headers),
                      "search");
                const Json loan =
                    postForm(http, "/api/wl/requestBaca", {{"id_konten", book}}, headers);
                // Without a loan there is no id for the next steps. Skipping them leaves three
                // requests uncounted, so the total below fails as well.
                if (!check(loan, "borrow")) {
                    continue;
                }
                const auto loanId = loan.value("id_baca", "");
                check(postForm(http, "/api/wl/updateReadStatus",
                               {{"id_baca", loanId}, {"status", "1"}}, headers),
                      "read status");
                check(postForm(http, "/api/wl/bookReturn",
                               {{"id_konten", book},
                                {"id_baca", loanId},
                                {"page_index", std::to_string(round % PagesOfEveryBook)}},
                               headers),
                      "return");
                // The round and the client's number go into the document, so the final check can
                // tell whose it is and from which round.
                const Json document = {
                    {"id_konten", book},
                    {"data", Json::array({{{"page", round}, {"type", "INK"}, {"color", c}}})}};
                check(postRaw(http, "/api/wl/saveAnotasi", document.dump(), "application/json",
                              headers),
                      "annotations");
            }
        });
    }
    // Destroying a jthread waits for it, so the time and counters below are read after all the
    // work is done.
    clients.clear();  // joins
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(failures.load(), 0);
    // Six checked requests a round make 8 * 60 * 6 = 2880.
    EXPECT_EQ(requests.load(), Clients * Rounds * 6);
    EXPECT_LT(elapsed, std::chrono::seconds(120)) << "the load took too long";
    EXPECT_TRUE(service().isRunning());

    // Every copy is back, and each book's last return and last document are the last round's.
    auto client = service().client();
    for (std::size_t c = 0; c < books.size(); ++c) {
        // Read before the request below borrows the book again.
        EXPECT_EQ(stockOf(client, books[c]), stockBefore[c]) << "book " << books[c];
        const Json next =
            postForm(client, "/api/wl/requestBaca", {{"id_konten", books[c]}}, sixHeaders(session));
        ASSERT_EQ(next.value("code", ""), "200");
        // The last round is 59, and 59 % 20 gives page index 19.
        EXPECT_EQ(next["page_index"], (Rounds - 1) % PagesOfEveryBook);
        const auto url = next.value("file_anotasi", "");
        ASSERT_NE(url, "0");
        // Keeps the part from "/api/" on, since the client is already bound to the service's
        // address.
        const auto path = url.substr(url.find("/api/"));
        const auto saved = client.Get(path, sixHeaders(session));
        // The result is empty when no response came, so this must hold before the status is read.
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->status, 200);
        EXPECT_EQ(Json::parse(saved->body)["data"][0]["page"], Rounds - 1);
        EXPECT_EQ(Json::parse(saved->body)["data"][0]["color"], static_cast<int>(c));
    }
}

}  // namespace
}  // namespace reference_service::testing
