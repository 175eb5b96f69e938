// The member's token and password stay in memory and on the wire to the service: a real login
// typed into the login page, a few requests and a logout leave neither in any log line nor in any
// file the client, Qt or the web engine wrote.
#include <gtest/gtest.h>

#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/ClientRun.h"
#include "tests/security/ProcessOutput.h"
#include "tests/server/ServiceProcess.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::kPagePatience;
using testing::waitUntil;
using View = BrowserViewId;

// The text as it may be stored: as it is, and as UTF-16 (how the web engine keeps some strings).
std::vector<std::string> storedForms(const std::string& text) {
    std::string utf16;
    for (const char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    return {text, utf16};
}

bool holds(const std::string& haystack, const std::string& secret) {
    return std::ranges::any_of(storedForms(secret), [&](const std::string& form) {
        return haystack.find(form) != std::string::npos;
    });
}

struct Scan {
    std::vector<fs::path> files;
    std::vector<std::string> findings;
};

// Reads every regular file under the folder, except under `skip`, looking for the secrets.
Scan scanFiles(const fs::path& folder, const fs::path& skip,
               const std::vector<std::pair<std::string, std::string>>& secrets) {
    Scan scan;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            break;
        }
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        scan.files.push_back(it->path());
        for (const auto& [what, secret] : secrets) {
            if (holds(bytes.str(), secret)) {
                scan.findings.push_back(what + " in " + it->path().string());
            }
        }
    }
    return scan;
}

bool scanned(const Scan& scan, const std::string& fileName) {
    return std::ranges::any_of(scan.files,
                               [&](const fs::path& file) { return file.filename() == fileName; });
}

class TokenSecrecyTest : public ::testing::Test {
protected:
    ServiceProcess service;
    testing::ClientRun run{service.baseUrl(), "rahasia"};

    // Types into the input with this id as a member would, after giving it the focus, until the
    // page holds the text: on a busy machine the first keys can reach the page before the focus
    // has moved.
    void type(const QString& inputId, const std::string& text) {
        const QString typed = QString::fromStdString(text);
        for (int attempt = 0; attempt < 3; ++attempt) {
            run.evaluate(View::Chromium1, QStringLiteral("(function(e){ e.value = ''; e.focus(); })"
                                                         "(document.getElementById('%1')); 0")
                                              .arg(inputId));
            QWidget* const input = run.main().Chromium(View::Chromium1)->focusProxy();
            ASSERT_NE(input, nullptr);
            QTest::keyClicks(input, typed);
            if (waitUntil(
                    [&] {
                        return run.evaluate(View::Chromium1,
                                            QStringLiteral("document.getElementById('%1').value")
                                                .arg(inputId))
                                   .toString() == typed;
                    },
                    std::chrono::seconds(5))) {
                return;
            }
        }
        ADD_FAILURE() << "the page never held what was typed into " << inputId.toStdString();
    }
    bool idleShowing(View view, const std::string& file) const {
        return waitUntil(
            [&] {
                return run.url(view).ends_with("/" + file) &&
                       run.main().currentRequestTask() == nullptr;
            },
            kPagePatience);
    }
};

TEST_F(TokenSecrecyTest, TheTokenAndPasswordReachNoLogAndNoFile) {
    const fs::path home = testing::privateHome();
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(run.startAndShowLogin());
    ASSERT_TRUE(waitUntil([&] {
        return run
            .evaluate(View::Chromium1, QStringLiteral("document.readyState === 'complete' && "
                                                      "!!document.getElementById('email')"))
            .toBool();
    }));

    // Typed into the real login page and sent with Enter, through the bridge.
    type(QStringLiteral("email"), DemoEmail);
    type(QStringLiteral("kata_sandi"), DemoPassword);
    QTest::keyClick(run.main().Chromium(View::Chromium1)->focusProxy(), Qt::Key_Return);
    ASSERT_TRUE(idleShowing(View::Chromium1, "index.html")) << run.url();
    const std::string token = run.service().user().get().Token;
    ASSERT_GE(token.size(), 16u) << "no token issued";

    // A few requests that carry the token, then the logout.
    run.send("topChart");
    ASSERT_TRUE(idleShowing(View::Chromium6, "topChart.html"));
    run.send("detail", {std::string("1")});
    ASSERT_TRUE(idleShowing(View::Chromium3, "detail.html"));
    run.send("lastView");
    ASSERT_TRUE(idleShowing(View::Chromium6, "topChart.html"));
    run.dialogs.scriptConfirmation(true);
    run.send("logout");
    ASSERT_TRUE(idleShowing(View::Chromium1, "login.html"));
    EXPECT_EQ(run.dialogs.texts(), std::vector<std::string>{TFormMain::kLogoutQuestion});

    const std::vector<std::pair<std::string, std::string>> secrets = {
        {"the token", token}, {"the password", DemoPassword}};
    // The scan and the capture would see a leak: a planted one is found.
    const fs::path planted = home / "planted.txt";
    std::ofstream(planted) << "x" << token << "x";
    const std::string marker = "marker-" + token.substr(0, 8);
    std::fprintf(stderr, "%s\n", marker.c_str());
    std::fflush(stderr);
    qWarning("%s", marker.c_str());
    EXPECT_EQ(scanFiles(home, service.folder(), secrets).findings.size(), 1u);
    fs::remove(planted);
    ASSERT_TRUE(waitUntil([&] {
        const std::string output = testing::processOutput();
        return output.find(marker) != output.rfind(marker);  // both ways arrived
    }));

    const Scan running = scanFiles(home, service.folder(), secrets);
    EXPECT_TRUE(scanned(running, "index.html")) << "the data folder was not scanned";
    EXPECT_TRUE(running.findings.empty()) << ::testing::PrintToString(running.findings);

    // What stays after the client has closed: the web engine's profile, caches, settings.
    run.shell.reset();
    const Scan closed = scanFiles(home, service.folder(), secrets);
    EXPECT_TRUE(closed.findings.empty()) << ::testing::PrintToString(closed.findings);

    const std::string output = testing::processOutput();
    EXPECT_FALSE(holds(output, token)) << "the token was logged";
    EXPECT_FALSE(holds(output, DemoPassword)) << "the password was logged";
}

}  // namespace
}  // namespace library
