// A return on its way to the service: the three requests in order, what a refusal stops, and the
// retries after replies that never came.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "reader/BookReturn.h"
#include "reader/ReaderDocuments.h"
#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAccepted = R"({"code":"200","msg":"OK"})";
constexpr const char* kRefused = R"({"code":"500","msg":"Peminjaman tidak ditemukan"})";

RetryPolicy quickRetries() {
    return {{5ms, 5ms, 5ms, 5ms}, 10s};
}

ReturnJob job() {
    ReturnJob job;
    job.id_baca = "b-1";
    job.id_konten = "7";
    job.page_index = 12;
    job.judul = "Buku";
    Json notes = newReaderDocument("7");
    notes["data"].push_back({{"page", 3}, {"type", "RECTANGLE"}});
    job.anotasi = notes.dump(2);
    job.textCopy = newReaderDocument("7").dump(2);
    return job;
}

// Answers by path: each path takes the replies of its list in turn, the last one repeating.
class ScriptedService {
public:
    explicit ScriptedService(LoopbackHttpServer& server) {
        server.setHandler([this](const RawRequest& request) {
            const std::lock_guard lock(mutex_);
            auto& replies = script_[request.target()];
            if (replies.empty()) {
                return ScriptedReply{.body = kAccepted};
            }
            ScriptedReply reply = replies.front();
            if (replies.size() > 1) {
                replies.erase(replies.begin());
            }
            return reply;
        });
    }
    void script(const std::string& path, std::vector<ScriptedReply> replies) {
        const std::lock_guard lock(mutex_);
        script_[path] = std::move(replies);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<ScriptedReply>> script_;
};

const ScriptedReply kLost{.status = 502, .reason = "Bad Gateway", .body = "<html>proxy</html>"};
const ScriptedReply kNotJson{.body = "<html>busy</html>"};

std::vector<std::string> targets(const LoopbackHttpServer& server) {
    std::vector<std::string> paths;
    for (const RawRequest& request : server.requests()) {
        paths.push_back(request.target());
    }
    return paths;
}

class BookReturnTest : public ServiceTest {
protected:
    ScriptedService scripted{server};
    std::atomic<bool> hurry = false;
};

TEST_F(BookReturnTest, SendsTheReturnThenBothDocuments) {
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    const auto requests = server.requests();
    ASSERT_EQ(targets(server),
              (std::vector<std::string>{"/api/wl/bookReturn", "/api/wl/saveAnotasi",
                                        "/api/wl/copyText"}));
    EXPECT_EQ(requests[0].body, "id_konten=7&id_baca=b-1&page_index=12");
    EXPECT_EQ(requests[1].body, job().anotasi);
    EXPECT_EQ(requests[2].body, job().textCopy);
}

TEST_F(BookReturnTest, ARefusedReturnSendsNoDocumentAndSaysWhy) {
    scripted.script("/api/wl/bookReturn", {{.body = kRefused}});
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_EQ(outcome.failure, "Peminjaman tidak ditemukan");
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/wl/bookReturn"}));
}

TEST_F(BookReturnTest, LostRepliesAreRetriedAndARefusedRepeatStillSendsTheDocuments) {
    // The first reply is lost, the service took the return and refuses the repeat.
    scripted.script("/api/wl/bookReturn", {kLost, {.body = kRefused}});
    scripted.script("/api/wl/saveAnotasi", {kNotJson, kNotJson, {.body = kAccepted}});
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    EXPECT_EQ(targets(server),
              (std::vector<std::string>{"/api/wl/bookReturn", "/api/wl/bookReturn",
                                        "/api/wl/saveAnotasi", "/api/wl/saveAnotasi",
                                        "/api/wl/saveAnotasi", "/api/wl/copyText"}));
}

TEST_F(BookReturnTest, WhatNeverGetsThroughIsReportedAndTheRestStillGoes) {
    scripted.script("/api/wl/bookReturn", {kLost});
    scripted.script("/api/wl/copyText", {kNotJson});
    const ReturnOutcome outcome = sendReturn(*service, job(), quickRetries(), hurry);
    EXPECT_FALSE(outcome.failure.empty());
    // Five attempts each (the first and four retries) for the two that never get through.
    const auto paths = targets(server);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/bookReturn"), 5);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/saveAnotasi"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/wl/copyText"), 5);
}

TEST_F(BookReturnTest, RetriesStopAtTheLimitAndWhenHurried) {
    scripted.script("/api/wl/bookReturn", {kLost});
    const RetryPolicy slow{{20ms, 20ms, 20ms, 20ms}, 50ms};
    sendReturn(*service, job(), slow, hurry);
    const auto paths = targets(server);
    // The limit leaves room for two waits of 20 ms at most.
    EXPECT_LE(std::count(paths.begin(), paths.end(), "/api/wl/bookReturn"), 3);

    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    otherScript.script("/api/wl/bookReturn", {kLost});
    const auto hurried = makeService(other.baseUrl());
    hurry = true;
    sendReturn(*hurried, job(), {{1h, 1h}, 10h}, hurry);
    const auto hurriedPaths = targets(other);
    EXPECT_EQ(std::count(hurriedPaths.begin(), hurriedPaths.end(), "/api/wl/bookReturn"), 1);
}

TEST_F(BookReturnTest, AHandedBackLoanSendsOnlyTheReturn) {
    ReturnJob handBack = job();
    handBack.sendDocuments = false;
    EXPECT_TRUE(sendReturn(*service, handBack, quickRetries(), hurry).failure.empty());
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/wl/bookReturn"}));
}

TEST_F(BookReturnTest, SavedAnnotationsThatFailedAtOpeningAreFetchedAgainAndKeptFirst) {
    scripted.script("/saved/7.json",
                    {{.body = R"({"id_konten":"7","data":[{"page":0,"type":"INK"}]})"}});
    ReturnJob refetch = job();
    refetch.savedAnnotationsUrl = server.baseUrl() + "/saved/7.json";
    EXPECT_TRUE(sendReturn(*service, refetch, quickRetries(), hurry).failure.empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    const Json sent = Json::parse(requests[2].body);
    ASSERT_EQ(sent.at("data").size(), 2u);
    EXPECT_EQ(sent.at("data").at(0).at("type"), "INK");
    EXPECT_EQ(sent.at("data").at(1).at("type"), "RECTANGLE");

    // Failing again: no annotation document at all (never an empty one over the saved), the
    // copied texts still go, and the reason is told.
    LoopbackHttpServer other;
    ScriptedService otherScript(other);
    otherScript.script("/saved/7.json", {{.status = 404, .reason = "Not Found", .body = "{}"}});
    const auto second = makeService(other.baseUrl());
    refetch.savedAnnotationsUrl = other.baseUrl() + "/saved/7.json";
    const ReturnOutcome outcome = sendReturn(*second, refetch, quickRetries(), hurry);
    EXPECT_FALSE(outcome.annotationFailure.empty());
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    EXPECT_EQ(targets(other), (std::vector<std::string>{"/api/wl/bookReturn", "/saved/7.json",
                                                        "/api/wl/copyText"}));
}

}  // namespace
}  // namespace library::testing
