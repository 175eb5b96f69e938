// The two requests of the start: the version check and the partner settings, each cell a fresh
// start of the client against the faulty service.
#include <gtest/gtest.h>

#include <string>

#include "app/FormMain.h"
#include "tests/faults/CellExpectations.h"
#include "tests/faults/FaultMatrix.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

// Puts both start requests through kFaults with one service process for the whole suite and a new
// client for each fault. A cell sets the fault for one path, starts the client, waits for the page
// where it settles, clears the fault and records the outcome before checking it. The fault has to
// be set before the client starts, so that the start meets it. The static table gathers the cells
// of both tests and is written once, at teardown.
class StartupFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FaultyService>(); }
    static void TearDownTestSuite() {
        table_.write();
        service_.reset();
    }
    static FaultyService& service() { return *service_; }

    static inline std::unique_ptr<FaultyService> service_;
    static inline MatrixTable table_{"1", "Start"};
};

TEST_F(StartupFaults, TheVersionCheckEndsTheProgramOnEveryFailureButANonJsonReply) {
    const std::string request = "version check";
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        service().set(fault, "/api/wl/checkAppVersion");
        MatrixClient client(service().baseUrl());
        // On false no window is shown, and the text "program ends" stands as the place where the
        // member is.
        const bool ready = client.start();
        std::string where = "program ends";
        if (ready) {
            client.shell->showMainWindow();
            // A timeout must not leave the loop here: the fault still has to be cleared and the
            // cell recorded.
            EXPECT_TRUE(waitUntil(
                [&] { return client.url(BrowserViewId::Chromium1).ends_with("/login.html"); },
                kPatience));
            where = client.whereTheMemberIs();
        }
        service().clear();
        table_.record(request, fault, outcomeOf(client.dialogs.texts(), where));
        if (fault == Fault::NotJson) {
            // The start goes on as after "200".
            EXPECT_TRUE(ready);
            EXPECT_TRUE(client.dialogs.texts().empty());
            EXPECT_EQ(where, "Chromium1 login.html");
        } else {
            // "Auth Failed" is one more code that is neither "200" nor "300": its msg, then the
            // end.
            EXPECT_FALSE(ready);
            expectBoxes(client.dialogs.texts(),
                        {fault == Fault::AuthFailed ? std::string("Auth Failed")
                                                    : "#301 " + failureTextOf(fault)});
        }
        // The process is shared, so a crash in this cell would spoil the cells after it.
        EXPECT_TRUE(service().process().isRunning());
    }
}

TEST_F(StartupFaults, FailedPartnerSettingsSayWhyAndLeaveTheLoadingPageUntilARestart) {
    const std::string request = "partner settings";
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        service().set(fault, "/api/wl/mitra");
        MatrixClient client(service().baseUrl());
        // The version check is not faulted here, so the start has to succeed.
        ASSERT_TRUE(client.start());
        client.shell->showMainWindow();
        // The parentheses put "Error : " before both texts, giving "Error : Auth Failed" or "Error
        // : #355 " and the failure.
        const std::string text =
            "Error : " + (fault == Fault::AuthFailed ? std::string("Auth Failed")
                                                     : "#355 " + failureTextOf(fault));
        EXPECT_TRUE(waitUntil(
            [&] {
                return !client.dialogs.texts().empty() && client.idle() &&
                       client.url(BrowserViewId::Chromium1).ends_with("/loading.html");
            },
            kPatience));
        service().clear();
        table_.record(request, fault,
                      outcomeOf(client.dialogs.texts(),
                                client.whereTheMemberIs() + " (a restart is needed)"));
        expectBoxes(client.dialogs.texts(), {text});
        // Read after the fault is cleared: a working service alone does not move the client on.
        EXPECT_EQ(client.whereTheMemberIs(), "Chromium1 loading.html");
        EXPECT_TRUE(service().process().isRunning());
    }
}

}  // namespace
}  // namespace library::testing
