// The password-reset window: its checks, the request against the real reference service, and
// answers that are failures or cannot be read.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "account/AccountTexts.h"
#include "account/FormForgotPass.h"
#include "tests/account/AccountWindowFixture.h"
#include "tests/integration/ClientContext.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"

namespace library::testing {
namespace {

namespace texts = account_texts;
using reference_service::testing::SharedServiceTest;

// The window is built from *client.service and client.dialogs, so client must stay declared before
// window: it is then constructed first and destroyed last.
struct ResetWindow {
    explicit ResetWindow(const std::string& baseUrl)
        : client(baseUrl), window(*client.service, client.dialogs) {
        window.show();
        edit = control<QLineEdit>(window, "Edit1");
        button = control<QPushButton>(window, "Button1");
    }
    // Types the address and presses Enter in the field, then waits for the answer.
    void ask(const std::string& address) {
        // Uses the button as the sign of a running request: disabled right after Enter, enabled
        // again once the answer is handled. An address the window rejects by itself never disables
        // the button, so ask only suits addresses that pass the local checks.
        edit->setText(QString::fromStdString(address));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(button->isEnabled()) << "the request runs";
        EXPECT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    }

    AccountClient client;
    TFormForgotPass window;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
};

class ForgotPassWindowTest : public SharedServiceTest {};

// Each bad address must give one warning and leave the focus in the field. An empty text counts as
// missing, while "demo" and "demo@" count as badly formed.
TEST_F(ForgotPassWindowTest, ChecksTheAddressBeforeAnyRequest) {
    ResetWindow reset(service().baseUrl());
    EXPECT_EQ(reset.window.windowTitle(), "Lupa Kata Sandi");
    EXPECT_EQ(reset.window.size(), QSize(436, 266));
    EXPECT_EQ(reset.button->text(), "Reset Kata Sandi");
    struct Case {
        const char* address;
        const char* text;
    };
    for (const Case& c : {Case{"", texts::kEmailRequired}, Case{"demo@", texts::kEmailFormatWrong},
                          Case{"demo", texts::kEmailFormatWrong}}) {
        // Without this the boxes of earlier addresses would add up, and the count of one would
        // fail from the second case on.
        reset.client.dialogs.clear();
        reset.edit->setText(QString::fromLatin1(c.address));
        QTest::mouseClick(reset.button, Qt::LeftButton);
        const auto shown = reset.client.dialogs.shown();
        ASSERT_EQ(shown.size(), 1u) << c.address;
        EXPECT_EQ(shown[0].kind, DialogKind::Warning) << c.address;
        EXPECT_EQ(shown[0].text, c.text) << c.address;
        // The click is handled before mouseClick returns, so a request started by it would show
        // here as a disabled button.
        EXPECT_TRUE(reset.button->isEnabled()) << c.address << ": nothing was requested";
        EXPECT_EQ(reset.window.focusWidget(), reset.edit) << c.address;
    }
}

// The error box leaves the window open but empties the field, unlike the success case, which hides
// the window and keeps the address.
TEST_F(ForgotPassWindowTest, AnUnknownAddressIsAnErrorAndClearsTheField) {
    ResetWindow reset(service().baseUrl());
    reset.ask("tidak.ada@pembaca.example");
    const auto shown = reset.client.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, DialogKind::Error);
    EXPECT_EQ(shown[0].text, "Error : E-mail tidak terdaftar");
    EXPECT_TRUE(reset.edit->text().isEmpty());
    EXPECT_TRUE(reset.window.isVisible());
}

TEST_F(ForgotPassWindowTest, AKnownAddressIsSentAndTheWindowHides) {
    ResetWindow reset(service().baseUrl());
    reset.ask(DemoEmail);
    const auto shown = reset.client.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, DialogKind::Information);
    EXPECT_EQ(shown[0].text, texts::kResetSent);
    EXPECT_FALSE(reset.window.isVisible());
    // The address survives hiding, so this also tells success apart from the failures, which clear
    // the field.
    EXPECT_EQ(reset.edit->text().toStdString(), DemoEmail);
}

// Runs the same request into two kinds of failure: a loopback port where no service is expected,
// and a server that answers with HTML instead of a JSON object. Both must end like a refused
// address, with an error box, an empty field and a visible window.
TEST(ForgotPassWithoutServiceTest, AServiceThatIsDownOrAnswersNonsenseIsAFailure) {
    LoopbackHttpServer nonsense;
    ScriptedReply gateway;
    gateway.body = "<html>Gateway</html>";
    nonsense.reply(gateway);
    struct Case {
        std::string baseUrl;
        std::string expected;  // empty: any failure text
    };
    const Case cases[] = {{"http://127.0.0.1:1", ""},
                          {nonsense.baseUrl(), "Error : " + std::string(kNotJsonObjectText)}};
    for (const auto& c : cases) {
        ResetWindow reset(c.baseUrl);
        reset.ask(DemoEmail);
        const auto shown = reset.client.dialogs.shown();
        ASSERT_EQ(shown.size(), 1u) << c.baseUrl;
        EXPECT_EQ(shown[0].kind, DialogKind::Error) << c.baseUrl;
        EXPECT_TRUE(shown[0].text.starts_with(texts::kResetErrorTag)) << shown[0].text;
        // Strictly longer than the tag, so a box that shows the tag with no reason behind it
        // fails, even where no exact text is expected.
        EXPECT_GT(shown[0].text.size(), std::string(texts::kResetErrorTag).size());
        if (!c.expected.empty()) {
            EXPECT_EQ(shown[0].text, c.expected);
        }
        EXPECT_TRUE(reset.edit->text().isEmpty()) << c.baseUrl;
        EXPECT_TRUE(reset.window.isVisible()) << c.baseUrl;
    }
}

}  // namespace
}  // namespace library::testing
