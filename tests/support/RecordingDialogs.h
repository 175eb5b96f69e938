#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "service/Dialogs.h"

namespace library::testing {

// Records every box instead of showing it and answers confirmations as the test scripted them.
// Safe to call from any thread.
class RecordingDialogs final : public IDialogs {
public:
    enum class Form { Message, Titled, Acknowledge, Confirm };

    struct Shown {
        Form form;
        DialogKind kind;
        std::string title;
        std::string text;
        ConfirmButtons buttons = ConfirmButtons::OkCancel;
    };

    void message(DialogKind kind, const std::string& text) override;
    void titledMessage(DialogKind kind, const std::string& title, const std::string& text) override;
    void acknowledge(DialogKind kind, const std::string& text) override;
    // Answers with the next scripted answer; without one the test fails and false is returned.
    bool confirm(ConfirmButtons buttons, const std::string& text) override;

    void scriptConfirmation(bool answer);
    std::vector<Shown> shown() const;
    // The texts of every box shown, in order.
    std::vector<std::string> texts() const;
    void clear();

private:
    void record(Shown shown);

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<bool> answers_;
};

}  // namespace library::testing
