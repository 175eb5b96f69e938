/*
 * Pins down how a dispatcher routes messages by name to the rows added to it. Messages that arrive
 * while a row runs wait until it has ended and then run in arrival order, while an unknown name or
 * unfitting arguments leave no trace and do not stop later messages. Both tests call receive
 * directly and judge by a list the rows append to, so order and omissions show in one comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MessageDispatcher.h"

namespace library {
namespace {

ProcessMessage message(std::string name, std::vector<TaskValue> arguments = {}) {
    return {std::move(name), std::move(arguments)};
}

TEST(MessageDispatcher, MessagesArrivingWhileARowRunsAreHandledAfterItInOrder) {
    MessageDispatcher dispatcher;
    std::vector<std::string> handled;
    // The first row stands for one whose message box is open: two messages arrive meanwhile.
    dispatcher.addRow("account", [&](BrowserViewId, const ProcessMessage&) {
        handled.push_back("account begins");
        // Called from inside a running row: if receive ran the message at once, "back" would land
        // between the two account entries.
        dispatcher.receive(BrowserViewId::Chromium2, message("back"));
        dispatcher.receive(BrowserViewId::Chromium3, message("backToChart"));
        handled.push_back("account ends");
    });
    dispatcher.addRow("back", [&](BrowserViewId sender, const ProcessMessage&) {
        EXPECT_EQ(sender, BrowserViewId::Chromium2);
        handled.push_back("back");
    });
    dispatcher.addRow("backToChart", [&](BrowserViewId sender, const ProcessMessage&) {
        EXPECT_EQ(sender, BrowserViewId::Chromium3);
        handled.push_back("backToChart");
    });

    dispatcher.receive(BrowserViewId::Chromium1, message("account"));

    EXPECT_EQ(handled,
              (std::vector<std::string>{"account begins", "account ends", "back", "backToChart"}));
}

TEST(MessageDispatcher, NamesWithoutARowAndMessagesNotFittingTheirRowChangeNothing) {
    MessageDispatcher dispatcher;
    std::vector<std::string> opened;
    dispatcher.addRow("openBanner", [&](BrowserViewId, const ProcessMessage& received) {
        // Reads argument 0 as a string, which the message without arguments and the one holding
        // the integer 7 cannot supply.
        opened.push_back(received.text(0));
    });

    // Names are matched exactly, with letter case.
    for (const char* name : {"forgotPassRequest", "OpenBanner", "openBanner ", ""}) {
        dispatcher.receive(BrowserViewId::Chromium1, message(name, {std::string("http://a.b/")}));
    }
    // Missing or mistyped arguments: dropped, and the next message is still handled.
    dispatcher.receive(BrowserViewId::Chromium1, message("openBanner"));
    dispatcher.receive(BrowserViewId::Chromium1, message("openBanner", {std::int32_t{7}}));
    dispatcher.receive(BrowserViewId::Chromium1,
                       message("openBanner", {std::string("https://a.b/promo")}));

    // One entry from seven messages: four wrong names, two unfitting argument lists, and the good
    // one last.
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.b/promo"});
    EXPECT_TRUE(dispatcher.hasRow("openBanner"));
    EXPECT_FALSE(dispatcher.hasRow("forgotPassRequest"));
}

}  // namespace
}  // namespace library
