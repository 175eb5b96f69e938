#pragma once

// One reference service and one client logged in as the demo member, shared by a whole suite,
// with what the service holds of the loans at hand: the fixture of the reader's flow tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "service/ServiceAnswer.h"
#include "tests/app/ClientSuite.h"
#include "tests/app/LibraryRecords.h"
#include "tests/app/ReaderClient.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"

namespace library {

// `GTestBase` is ::testing::Test, or a ::testing::TestWithParam for a suite of cases.
template <typename GTestBase = ::testing::Test>
class ReaderClientSuite : public ClientSuite<ReaderClient, GTestBase> {
    using Suite = ClientSuite<ReaderClient, GTestBase>;

public:
    static void SetUpTestSuite() {
        Suite::startService();
        ASSERT_TRUE(logIn("reader-run"));
    }

protected:
    using Suite::client;
    using Suite::client_;
    using Suite::service_;

    // Starts the client with a data folder named after `folderPrefix`, and logs the demo member in
    // (a suite may change the service's data before).
    static ::testing::AssertionResult logIn(const std::string& folderPrefix) {
        Suite::makeClient(service_->baseUrl(), folderPrefix);
        if (!client_->startAndShowLogin()) {
            return ::testing::AssertionFailure() << "no login page at " << client_->url();
        }
        if (!client_->logInToHomePage(reference_service::testing::DemoEmail,
                                      reference_service::testing::DemoPassword)) {
            return ::testing::AssertionFailure() << "no home page after the login";
        }
        return ::testing::AssertionSuccess();
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        client().dialogs.clear();
    }
    // Returns every open book by hand and waits until the service holds no open loan.
    static ::testing::AssertionResult returnAllAndSettle() {
        client().returnEverything();
        if (!client().idle()) {
            return ::testing::AssertionFailure() << "a request still runs";
        }
        if (!testing::waitUntil([] { return openLoans() == 0; }, kPatience)) {
            return ::testing::AssertionFailure() << openLoans() << " loans still open";
        }
        return ::testing::AssertionSuccess();
    }

    static std::vector<std::vector<std::string>> db(const std::string& sql) {
        return testing::query(service_->databaseFile(), sql);
    }
    static std::vector<std::string> booksInStock(int copies) {
        return testing::booksInStock(service_->databaseFile(), copies);
    }
    static int openLoans() { return testing::openLoanCount(service_->databaseFile()); }
    static std::optional<int> returnedPage(const std::string& loan) {
        return testing::returnedPage(service_->databaseFile(), loan);
    }
    static std::optional<Json> document(const std::string& loan, const std::string& kind) {
        return testing::storedDocument(service_->databaseFile(), loan, kind);
    }
};

}  // namespace library
