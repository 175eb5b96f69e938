#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "service/Dialogs.h"

namespace library {

// Every box of the client passes through here. A box is modal: while it is open the event loop
// runs on inside it, and answers, completions and timers keep arriving. What must not act while
// the member is answering a box (opening a book, returning one) waits here and runs, in the order
// it came, once the last box has closed.
class BoxGate final : public IDialogs {
public:
    explicit BoxGate(IDialogs& boxes) : boxes_(boxes) {}

    void message(DialogKind kind, const std::string& text) override;
    void titledMessage(DialogKind kind, const std::string& title, const std::string& text) override;
    void acknowledge(DialogKind kind, const std::string& text) override;
    bool confirm(ConfirmButtons buttons, const std::string& text) override;

    // True while a box is open.
    bool isOpen() const noexcept { return open_.load() > 0; }
    // Runs `action` now when no box is open, otherwise once the last one has closed. Main thread.
    void whenClosed(std::function<void()> action);
    // How many actions wait for the boxes to close.
    std::size_t waiting() const;

private:
    template <typename Show>
    auto showing(Show show);
    void drain();

    IDialogs& boxes_;
    std::atomic<int> open_{0};
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};

}  // namespace library
