#pragma once

#include <string>

namespace library {

enum class DialogKind { Warning, Error, Information };

// The buttons of a confirmation box; the answer is true for OK or Yes.
enum class ConfirmButtons { OkCancel, YesNo };

// Modal message boxes. They are shown on the main thread, one at a time; a call from a worker
// thread waits until the main thread has shown the box and the member has closed it.
class IDialogs {
public:
    virtual ~IDialogs() = default;

    // A box of the given kind with one OK button and the application's title.
    virtual void message(DialogKind kind, const std::string& text) = 0;
    // A box with a title of its own and one OK button.
    virtual void titledMessage(DialogKind kind, const std::string& title,
                               const std::string& text) = 0;
    // A box with a single Yes button (the in-book search reports this way).
    virtual void acknowledge(DialogKind kind, const std::string& text) = 0;
    // A confirmation; true when the member chose OK or Yes.
    virtual bool confirm(ConfirmButtons buttons, const std::string& text) = 0;

    void warning(const std::string& text) { message(DialogKind::Warning, text); }
    void error(const std::string& text) { message(DialogKind::Error, text); }
    void information(const std::string& text) { message(DialogKind::Information, text); }
};

}  // namespace library
