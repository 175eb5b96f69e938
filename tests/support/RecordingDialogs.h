#pragma once

#include <deque>
#include <functional>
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

    // From now on every box shown on the main thread stays open as a real modal box does: the
    // event loop runs on inside it (answers, completions, timers and the test's own actions all
    // arrive meanwhile) until the test closes it with closeBox. `whileOpen` runs from inside the
    // box's event loop as soon as it opens; it may act, wait, and close the box, or leave that to
    // a later step. A confirmation answers what closeBox was given.
    void holdBoxesOpen(std::function<void(const Shown& box)> whileOpen);
    // Boxes close as soon as they are shown again (the default).
    void stopHoldingBoxes();
    // Closes the innermost open box with the answer (true: OK or Yes).
    void closeBox(bool answer = true);
    // How many boxes are open now.
    int openBoxes() const;

    std::vector<Shown> shown() const;
    // The texts of every box shown, in order.
    std::vector<std::string> texts() const;
    void clear();

private:
    struct HeldBox;

    void record(Shown shown);
    // Holds the box open when the test asked for it; the answer it was closed with, if held.
    bool hold(const Shown& box, bool& answer);

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<bool> answers_;
    std::function<void(const Shown&)> whileOpen_;
    std::vector<HeldBox*> held_;  // main thread only, innermost last
};

}  // namespace library::testing
