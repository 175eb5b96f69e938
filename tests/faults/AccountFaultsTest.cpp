// The requests a visitor makes from the login page under every fault: login, the password
// reset, the four region lists of the registration window and the registration post.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <string>

#include "account/AccountTexts.h"
#include "account/FormForgotPass.h"
#include "account/FormRegistrasi.h"
#include "app/FormMain.h"
#include "tests/account/AccountWindowFixture.h"
#include "tests/faults/CellExpectations.h"
#include "tests/faults/FaultMatrix.h"
#include "tests/integration/ClientContext.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {
namespace {

constexpr const char* kLogin = "Chromium1 login.html";

// All tests share one service and one client, so each pass must clear its fault and close the
// windows it opened before the next begins.
class AccountFaults : public ::testing::Test {
protected:
    // The service comes first because the client is built with its base URL.
    static void SetUpTestSuite() {
        service_ = std::make_unique<FaultyService>();
        client_ = std::make_unique<MatrixClient>(service_->baseUrl());
        ASSERT_TRUE(client_->startAndShowLogin());
    }
    static void TearDownTestSuite() {
        // The table is written once all tests have recorded their cells; then the client goes
        // before the service it talks to.
        table_.write();
        client_.reset();
        service_.reset();
    }
    static MatrixClient& client() { return *client_; }
    static FaultyService& service() { return *service_; }
    static TFormRegistrasi& registration() { return *client().window<TFormRegistrasi>(); }
    // Waits for running work to end before closing. A failed ASSERT here leaves only this helper,
    // and the calling test continues.
    static void closeRegistration() {
        ASSERT_TRUE(waitUntilIdle(registration()));
        registration().close();
        ASSERT_TRUE(waitUntil([] { return !registration().isVisible(); }));
    }
    // Takes the outcome from the dialogs collected so far, so call it after waiting for the answer
    // and before clearing them. It also checks in each cell that the client has left the loading
    // page and that the service is still running.
    static void record(const std::string& request, Fault fault, const std::string& where) {
        table_.record(request, fault, outcomeOf(client().dialogs.texts(), where));
        EXPECT_FALSE(client().stuckOnLoadingPage());
        EXPECT_TRUE(service().process().isRunning());
    }

    static inline std::unique_ptr<FaultyService> service_;
    static inline std::unique_ptr<MatrixClient> client_;
    static inline MatrixTable table_{"2", "Login page and account windows"};
};

TEST_F(AccountFaults, AFailedLoginShowsWhyAndTheEmptyFormAgain) {
    const std::string request = "login";
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        // Texts left from the previous fault would satisfy the wait below at once.
        client().dialogs.clear();
        service().set(fault, "/api/wl/executeLogin");
        client().send("login", {std::string(reference_service::testing::DemoEmail),
                                std::string(reference_service::testing::DemoPassword)});
        EXPECT_TRUE(waitUntil(
            [] {
                // The login page is also where the pass starts, so its being shown proves nothing
                // by itself; the dialog shows that the request has failed.
                return !client().dialogs.texts().empty() && client().idle() &&
                       client().whereTheMemberIs() == kLogin;
            },
            kPatience));
        // Both navigations (the loading page, then the login page) have ended on the login page.
        EXPECT_TRUE(waitUntil(
            [] {
                return !client().main().Chromium(BrowserViewId::Chromium1)->page()->isLoading() &&
                       client().whereTheMemberIs() == kLogin;
            },
            kPatience));
        // Lifted as soon as the outcome is in, so that later requests are answered normally.
        service().clear();
        record(request, fault, client().whereTheMemberIs());
        // A refused login shows its text bare, while the other faults carry the #387 tag in front
        // of theirs.
        expectBoxes(client().dialogs.texts(),
                    {fault == Fault::AuthFailed ? std::string("Auth Failed")
                                                : " #387 " + failureTextOf(fault)});
        EXPECT_EQ(client().whereTheMemberIs(), kLogin);
        EXPECT_FALSE(client().main().header().PanelHeader->isVisible());
    }
}

TEST_F(AccountFaults, AFailedPasswordResetSaysWhyAndKeepsTheWindow) {
    const std::string request = "password reset";
    // Fetched once and used for every fault, so the test relies on the window object surviving
    // each close.
    auto* const window = client().window<TFormForgotPass>();
    ASSERT_NE(window, nullptr);
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        client().dialogs.clear();
        client().send("forgotPass");
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
        auto* const button = control<QPushButton>(*window, "Button1");
        control<QLineEdit>(*window, "Edit1")
            ->setText(QString::fromLatin1(reference_service::testing::DemoEmail));
        service().set(fault, "/api/wl/forgotPassword");
        button->click();
        // The button may still be enabled just after the click, so the dialog is needed as well to
        // show that the answer has come.
        EXPECT_TRUE(waitUntil(
            [&] { return !client().dialogs.texts().empty() && button->isEnabled(); }, kPatience));
        service().clear();
        record(request, fault, "reset window open, button enabled");
        // The reset is sent with three headers only: "Auth Failed" is one more refusal.
        expectBoxes(client().dialogs.texts(),
                    {account_texts::kResetErrorTag + failureTextOf(fault)});
        EXPECT_TRUE(window->isVisible());
        window->close();
    }
}

TEST_F(AccountFaults, FailedRegionListsSayWhyAndStopTheCascade) {
    struct Row {
        std::string request;
        std::string path;
        // Index in lists of the list whose request fails, which is also the number of lists that
        // must be filled before it.
        int level;
    };
    const Row rows[] = {
        {"region list: provinces", "/api/generic/provinsi", 0},
        {"region list: cities", "/api/generic/kota/*", 1},
        {"region list: districts", "/api/generic/kecamatan/*", 2},
        {"region list: sub-districts", "/api/generic/kelurahan/*", 3},
    };
    const char* const lists[] = {"cmbProvinsi", "cmbKota", "cmbKecamatan", "cmbKelurahan"};
    for (const Row& row : rows) {
        for (const Fault fault : kFaults) {
            const std::string cell = row.request + " × " + faultLabel(fault);
            SCOPED_TRACE(cell);
            const CellWatchdog watchdog(cell, std::chrono::seconds(120));
            client().dialogs.clear();
            // Set before the window opens, because opening it is what starts the region requests.
            service().set(fault, row.path);
            client().send("register");
            EXPECT_TRUE(waitUntil(
                [] {
                    return registration().isVisible() && !client().dialogs.texts().empty() &&
                           registration().runningTaskName().empty();
                },
                kPatience));
            service().clear();
            record(row.request, fault, "registration window open, cascade stopped");
            // A region answer is read for its list alone: "Auth Failed" is an answer without one.
            const std::string tag =
                row.level == 0 ? account_texts::kProvinceErrorTag : account_texts::kRegionErrorTag;
            expectBoxes(client().dialogs.texts(), {tag + failureTextOf(fault)});
            for (int level = 0; level < 4; ++level) {
                const auto* const list = control<QComboBox>(registration(), lists[level]);
                // With level 2, the district request fails: cmbProvinsi and cmbKota must have
                // entries, while cmbKecamatan and cmbKelurahan must be empty.
                EXPECT_EQ(list->count() > 0, level < row.level) << lists[level];
            }
            closeRegistration();
        }
    }
}

TEST_F(AccountFaults, AFailedRegistrationSaysWhyAndLetsTheVisitorSendAgain) {
    const std::string request = "registration post";
    const auto photos = IsolatedEnvironment::current().root() / "photos";
    const std::string identity = writePicture(photos, "ktp.jpg", "JPG").string();
    const std::string profile = writePicture(photos, "profil.png", "PNG").string();
    for (const Fault fault : kFaults) {
        const std::string cell = request + " × " + faultLabel(fault);
        SCOPED_TRACE(cell);
        const CellWatchdog watchdog(cell, std::chrono::seconds(120));
        client().send("register");
        // The form can be filled in only after the cascade has run without a fault. cmbKelurahan
        // is the last of the four lists, so entries there mean the ones before it were answered.
        ASSERT_TRUE(waitUntil(
            [] {
                return registration().isVisible() && registration().runningTaskName().empty() &&
                       control<QComboBox>(registration(), "cmbKelurahan")->count() > 0;
            },
            kPatience));
        // The fault's number goes into the e-mail, so a fault with value 3 registers as matriks3
        // and no two passes send the same address.
        fillIn(registration(),
               {.email = "matriks" + std::to_string(static_cast<int>(fault)) + "@contoh.example",
                .identityPhoto = identity,
                .profilePhoto = profile});
        // Cleared after the form is filled in, so only dialogs caused by the post are counted.
        client().dialogs.clear();
        service().set(fault, "/api/wl/executeRegistration");
        auto* const send = control<QPushButton>(registration(), "btnKirim");
        send->click();
        EXPECT_TRUE(waitUntil(
            [&] { return !client().dialogs.texts().empty() && send->isEnabled(); }, kPatience));
        service().clear();
        record(request, fault, "registration window open, button enabled");
        // Unlike the login, reset and region errors, this failure text is expected without a tag.
        expectBoxes(client().dialogs.texts(), {failureTextOf(fault)});
        EXPECT_TRUE(registration().isVisible());
        closeRegistration();
    }
}

}  // namespace
}  // namespace library::testing
