// A return on its way to the service: the three requests in order, what a refusal stops, and the
// retries after replies that never came.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "reader/loans/BookReturn.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

using namespace std::chrono_literals;

// The verdict sits in `code`, a string inside the JSON body. The refusal's `msg` comes back as
// `outcome.refusal`, so a test that checks it must use the same text.
constexpr const char* kAccepted = R"({"code":"200","msg":"OK"})";
constexpr const char* kRefused = R"({"code":"500","msg":"Peminjaman tidak ditemukan"})";

// Four waits allow five attempts: the first and one after each wait. The waits add up to 20 ms,
// far below the 10 s limit, so in these tests the number of waits ends the retries, not the limit.
RetryPolicy quickRetries() {
    return {{5ms, 5ms, 5ms, 5ms}, 10s};
}

// `savedDocumentRead` is true, so a plain job fetches nothing and makes three requests. Tests of
// the fetch set it to false and give `file_anotasi`. Each call builds an equal job, which lets a
// test compare a result with a fresh `job().entry`.
ReturnJob job() {
    ReturnJob job;
    job.entry.id_baca = "b-1";
    job.entry.id_konten = "7";
    job.entry.page_index = 12;
    job.entry.judul = "Buku";
    job.entry.savedDocumentRead = true;
    job.entry.annotations.push_back({{"page", 3}, {"type", "RECTANGLE"}});
    return job;
}

// The expected body comes from the document builder itself: the tests pin that this text is what
// gets sent, not how it is laid out.
std::string anotasi(const ReturnJob& job) {
    return annotationDocumentText(job.entry, job.entry.annotations);
}

std::string textCopy(const ReturnJob& job) {
    return copiedTextDocumentText(job.entry);
}

// Answers by path: each path takes the replies of its list in turn, the last one repeating.
class ScriptedService {
public:
    // The handler captures `this`, so the script must be alive whenever its server answers a
    // request.
    explicit ScriptedService(LoopbackHttpServer& server) {
        server.setHandler([this](const RawRequest& request) {
            // The handler and `script()` share `script_`; the lock also keeps choosing a reply and
            // removing it one step.
            const std::lock_guard lock(mutex_);
            // A path nobody scripted gets an empty list here and is accepted, so a test scripts
            // only the paths that should behave differently.
            auto& replies = script_[request.target()];
            if (replies.empty()) {
                return ScriptedReply{.body = kAccepted};
            }
            // Copied before the erase, which destroys the front element.
            ScriptedReply reply = replies.front();
            // The last reply is never removed. With {kLost, refused} the first request gets the
            // 502 and every later one the refusal; with {kLost} alone no request ever gets
            // through.
            if (replies.size() > 1) {
                replies.erase(replies.begin());
            }
            return reply;
        });
    }
    // Replaces whatever was left of the path's list. The path must equal the request target
    // exactly.
    void script(const std::string& path, std::vector<ScriptedReply> replies) {
        const std::lock_guard lock(mutex_);
        script_[path] = std::move(replies);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<ScriptedReply>> script_;
};

// Neither of these two replies carries a verdict, so the sender tries again; a JSON refusal is an
// answer and ends the attempts for that request.
const ScriptedReply kLost{.status = 502, .reason = "Bad Gateway", .body = "<html>proxy</html>"};
const ScriptedReply kNotJson{.body = "<html>busy</html>"};

// Paths in order of arrival, repeats included, so one comparison checks the order, the number of
// attempts and that nothing else was sent.
std::vector<std::string> targets(const LoopbackHttpServer& server) {
    std::vector<std::string> paths;
    for (const RawRequest& request : server.requests()) {
        paths.push_back(request.target());
    }
    return paths;
}

class BookReturnTest : public ServiceTest {
protected:
    // `server` belongs to the base class and is therefore constructed before this member takes a
    // reference to it.
    ScriptedService scripted{server};
    std::atomic<bool> hurry = false;
};

TEST_F(BookReturnTest, SendsTheReturnThenBothDocuments) {
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    const auto requests = server.requests();
    // Fatal on purpose: the indexing below needs all three requests to be there.
    ASSERT_EQ(targets(server),
              (std::vector<std::string>{"/api/wl/bookReturn", "/api/wl/saveAnotasi",
                                        "/api/wl/copyText"}));
    EXPECT_EQ(requests[0].body, "id_konten=7&id_baca=b-1&page_index=12");
    EXPECT_EQ(requests[1].body, anotasi(job()));
    EXPECT_EQ(requests[2].body, textCopy(job()));
}

TEST_F(BookReturnTest, APageBeyondTheCataloguesCountIsSentAsItsLastPage) {
    // The PDF may hold more pages than the catalogue says; the catalogue's count bounds the page.
    struct Case {
        // The page index counts from zero, so with 300 pages the last is 299 and 310 is sent as
        // 299. A total of 0 or -1 sets no bound: 310 and 5 go out unchanged.
        int total;
        int page;
        const char* sent;
    };
    for (const Case c : {Case{300, 310, "299"}, Case{300, 299, "299"}, Case{300, 12, "12"},
                         Case{0, 310, "310"}, Case{-1, 5, "5"}}) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.page));
        // The server keeps the requests of earlier cases, so each case's return sits at the count
        // taken before it: 0, 3, 6 and so on.
        const std::size_t before = server.requests().size();
        ReturnJob clamped = job();
        clamped.entry.halaman_total = c.total;
        clamped.entry.page_index = c.page;
        const ReturnOutcome outcome = sendReturn(*service, clamped, quickRetries(), hurry);
        EXPECT_TRUE(outcome.complete()) << outcome.failure;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 3);  // and both documents after it
        EXPECT_EQ(requests[before].body,
                  std::string("id_konten=7&id_baca=b-1&page_index=") + c.sent);
        // The journal keeps the page the member was on.
        EXPECT_EQ(outcome.entry.page_index, c.page);
    }
}

TEST_F(BookReturnTest, ARefusedReturnSendsNoDocumentAndKeepsTheEntryForTheNextLoan) {
    // A refusal of the very first attempt is final. After a lost reply or an earlier recorded
    // send, the same answer counts as a return already made.
    scripted.script("/api/wl/bookReturn", {{.body = kRefused}});
    std::vector<JournalEntry> recorded;
    const ReturnOutcome outcome =
        sendReturn(*service, job(), quickRetries(), hurry,
                   [&](const JournalEntry& entry) { recorded.push_back(entry); });
    EXPECT_EQ(outcome.refusal, "Peminjaman tidak ditemukan");
    EXPECT_TRUE(outcome.failure.empty());
    EXPECT_FALSE(outcome.complete());
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/wl/bookReturn"}));
    // Recorded as refused, with everything the member made.
    ASSERT_EQ(recorded.size(), 2u);
    // The first record is made before the answer is known, so an interrupted delivery can tell
    // that the return may have reached the service.
    EXPECT_TRUE(recorded[0].returnSent && !recorded[0].refused);
    EXPECT_TRUE(recorded[1].refused);
    EXPECT_EQ(recorded[1].annotations, job().entry.annotations);
}

TEST_F(BookReturnTest, EachStepIsRecordedAndAStepTakenEarlierIsNotSentAgain) {
    std::vector<JournalEntry> recorded;
    const auto record = [&](const JournalEntry& entry) { recorded.push_back(entry); };
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry, record);
    EXPECT_TRUE(outcome.complete());
    ASSERT_EQ(recorded.size(), 4u);
    // Each check also requires the next step's flag to be still unset, which pins one record per
    // step, written in order.
    EXPECT_TRUE(recorded[0].returnSent && !recorded[0].returned);
    EXPECT_TRUE(recorded[1].returned && !recorded[1].annotationsSent);
    EXPECT_TRUE(recorded[2].annotationsSent && !recorded[2].copiesSent);
    EXPECT_TRUE(recorded[3].copiesSent);

    // Killed after the accepted return: the next delivery sends only the documents.
    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    const auto second = makeService(other.baseUrl());
    ReturnJob resumed = job();
    // `returned` is already set in this record, so the return is skipped.
    resumed.entry = recorded[1];
    EXPECT_TRUE(sendReturn(*second, resumed, quickRetries(), hurry).complete());
    EXPECT_EQ(targets(other),
              (std::vector<std::string>{"/api/wl/saveAnotasi", "/api/wl/copyText"}));

    // Killed after the return went out, before its answer was recorded: the service refuses
    // the repeat, and the documents still go.
    LoopbackHttpServer third;
    ScriptedService thirdScript(third);
    thirdScript.script("/api/wl/bookReturn",
                       {{.body = R"({"code":"500","msg":"Buku sudah dikembalikan"})"}});
    const auto later = makeService(third.baseUrl());
    // Here only `returnSent` is set: the return is repeated, and its refusal is taken as proof
    // that the first one arrived.
    resumed.entry = recorded[0];
    EXPECT_TRUE(sendReturn(*later, resumed, quickRetries(), hurry).complete());
    EXPECT_EQ(targets(third), (std::vector<std::string>{"/api/wl/bookReturn", "/api/wl/saveAnotasi",
                                                        "/api/wl/copyText"}));
}

TEST_F(BookReturnTest, EveryRequestCarriesTheBorrowersLoginWhoeverIsLoggedInNow) {
    UserIdentity now;
    now.UserId = "99";
    now.Token = "token-of-another-member";
    service->user().set(now);
    ReturnJob mine = job();
    mine.identity.UserId = "5";
    mine.identity.Token = "token-of-the-borrower";
    // Forces the fetch of the saved document, so the header check covers that request as well as
    // the three posts.
    mine.entry.savedDocumentRead = false;
    mine.entry.file_anotasi = server.baseUrl() + "/saved/7.json";
    scripted.script("/saved/7.json", {{.body = R"({"id_konten":"7","data":[]})"}});
    EXPECT_TRUE(sendReturn(*service, mine, quickRetries(), hurry).complete());
    ASSERT_EQ(server.requests().size(), 4u);
    for (const RawRequest& request : server.requests()) {
        EXPECT_EQ(request.header("KEY"), "token-of-the-borrower") << request.target();
        EXPECT_EQ(request.header("USERID"), "5") << request.target();
    }
}

TEST_F(BookReturnTest, LostRepliesAreRetriedAndARefusedRepeatStillSendsTheDocuments) {
    // The first reply is lost, the service took the return and refuses the repeat.
    scripted.script("/api/wl/bookReturn", {kLost, {.body = kRefused}});
    // Two unreadable replies and then an acceptance make three sends, within the five attempts
    // allowed.
    scripted.script("/api/wl/saveAnotasi", {kNotJson, kNotJson, {.body = kAccepted}});
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    EXPECT_EQ(targets(server),
              (std::vector<std::string>{"/api/wl/bookReturn", "/api/wl/bookReturn",
                                        "/api/wl/saveAnotasi", "/api/wl/saveAnotasi",
                                        "/api/wl/saveAnotasi", "/api/wl/copyText"}));
}

TEST_F(BookReturnTest, WhatNeverGetsThroughIsReportedAndStaysOwed) {
    // A return whose replies are all lost: the documents still go (the service may have it), and
    // the return stays owed.
    scripted.script("/api/wl/bookReturn", {kLost});
    scripted.script("/api/wl/copyText", {kNotJson});
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_FALSE(outcome.failure.empty());
    EXPECT_FALSE(outcome.complete());
    EXPECT_FALSE(outcome.entry.returned);
    EXPECT_TRUE(outcome.entry.annotationsSent);
    EXPECT_FALSE(outcome.entry.copiesSent);
    // Five attempts each (the first and four retries) for the two that never get through.
    const auto paths = targets(server);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/bookReturn"), 5);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/saveAnotasi"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/copyText"), 5);

    // Delivered later: the repeat of the return is refused (the service had it), and what is
    // left goes.
    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    otherScript.script("/api/wl/bookReturn", {{.body = kRefused}});
    const auto second = makeService(other.baseUrl());
    ReturnJob owed = job();
    owed.entry = outcome.entry;
    // With `annotationsSent` already true, this leaves the return as the only step owed. The entry
    // remembers the earlier send, so the refusal completes it.
    owed.entry.copiesSent = true;
    EXPECT_TRUE(sendReturn(*second, owed, quickRetries(), hurry).complete());
}

TEST_F(BookReturnTest, RetriesStopAtTheLimitAndWhenHurried) {
    scripted.script("/api/wl/bookReturn", {kLost});
    // Waits of 20 + 20 = 40 ms fit into 50 ms and a third would end at 60, hence at most three
    // attempts. Slow requests use up the same limit, so the check is an upper bound.
    const RetryPolicy slow{{20ms, 20ms, 20ms, 20ms}, 50ms};
    sendReturn(*service, job(), slow, hurry);
    const auto paths = targets(server);
    // The limit leaves room for two waits of 20 ms at most.
    EXPECT_LE(std::count(paths.begin(), paths.end(), "/api/wl/bookReturn"), 3);

    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    otherScript.script("/api/wl/bookReturn", {kLost});
    const auto hurried = makeService(other.baseUrl());
    // Set before sending: the first attempt is still made, but no wait is begun. If the flag were
    // ignored, the test would hang for an hour.
    hurry = true;
    sendReturn(*hurried, job(), {{1h, 1h}, 10h}, hurry);
    const auto hurriedPaths = targets(other);
    EXPECT_EQ(std::count(hurriedPaths.begin(), hurriedPaths.end(), "/api/wl/bookReturn"), 1);
}

TEST_F(BookReturnTest, AHandedBackLoanSendsOnlyTheReturn) {
    ReturnJob handBack = job();
    // Both documents are marked as sent beforehand, so they are skipped even though the entry
    // holds an annotation.
    handBack.entry.annotationsSent = true;
    handBack.entry.copiesSent = true;
    EXPECT_TRUE(sendReturn(*service, handBack, quickRetries(), hurry).failure.empty());
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/wl/bookReturn"}));
}

TEST_F(BookReturnTest, SavedAnnotationsThatFailedAtOpeningAreFetchedAgainAndKeptFirst) {
    scripted.script("/saved/7.json",
                    {{.body = R"({"id_konten":"7","data":[{"page":0,"type":"INK"}]})"}});
    ReturnJob refetch = job();
    refetch.entry.savedDocumentRead = false;
    refetch.entry.file_anotasi = server.baseUrl() + "/saved/7.json";
    EXPECT_TRUE(sendReturn(*service, refetch, quickRetries(), hurry).failure.empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The order is the return, the fetch, the annotations, the copies, so index 2 is the merged
    // annotation document.
    const Json sent = Json::parse(requests[2].body);
    ASSERT_EQ(sent.at("data").size(), 2u);
    EXPECT_EQ(sent.at("data").at(0).at("type"), "INK");
    EXPECT_EQ(sent.at("data").at(1).at("type"), "RECTANGLE");

    // Failing again: no annotation document at all (never an empty one over the saved), only
    // the return goes, the entries stay owed, and the reason is told.
    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    otherScript.script("/saved/7.json", {{.status = 404, .reason = "Not Found", .body = "{}"}});
    const auto second = makeService(other.baseUrl());
    // The address is absolute and must be pointed at the second server, or the fetch would still
    // reach the first one and succeed.
    refetch.entry.file_anotasi = other.baseUrl() + "/saved/7.json";
    const ReturnOutcome outcome = sendReturn(*second, refetch, quickRetries(), hurry);
    EXPECT_FALSE(outcome.annotationFailure.empty());
    EXPECT_FALSE(outcome.complete());
    EXPECT_TRUE(outcome.entry.returned);
    EXPECT_FALSE(outcome.entry.annotationsSent);
    // The member's own annotations stay as they were, without saved ones mixed in, so a later
    // delivery can merge them afresh.
    EXPECT_EQ(outcome.entry.annotations, job().entry.annotations);
    // The 404 is not retried: the fetch appears once, and the copied texts are held back too.
    EXPECT_EQ(targets(other), (std::vector<std::string>{"/api/wl/bookReturn", "/saved/7.json"}));
}

}  // namespace
}  // namespace library::testing
