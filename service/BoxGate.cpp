/*
 * Counts the open boxes and holds actions back until the count is zero. The four dialog calls go
 * through showing(), which raises open_, runs the real dialog and, when the last box ends, has
 * drain() called. whenClosed() puts its action in the same queue and calls drain() too, so the
 * queue has one way out.
 */
#include "service/BoxGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace library {

template <typename Show>
auto BoxGate::showing(Show show) {
    ++open_;
    struct Closing {
        BoxGate& gate;
        ~Closing() {
            // With two boxes open, closing the inner one takes open_ from 2 to 1 and drains
            // nothing.
            if (--gate.open_ > 0) {
                return;
            }
            QCoreApplication* const application = QCoreApplication::instance();
            if (application == nullptr || QThread::currentThread() == application->thread()) {
                gate.drain();
            } else {
                // A worker's box: what waited runs on the main thread.
                QMetaObject::invokeMethod(
                    application, [&gate = gate] { gate.drain(); }, Qt::QueuedConnection);
            }
        }
    } closing{*this};
    // The answer is taken before closing is destroyed, so on the main thread the waiting actions
    // run before the caller gets it.
    return show();
}

void BoxGate::message(DialogKind kind, const std::string& text) {
    showing([&] { boxes_.message(kind, text); });
}

void BoxGate::titledMessage(DialogKind kind, const std::string& title, const std::string& text) {
    showing([&] { boxes_.titledMessage(kind, title, text); });
}

void BoxGate::acknowledge(DialogKind kind, const std::string& text) {
    showing([&] { boxes_.acknowledge(kind, text); });
}

bool BoxGate::confirm(ConfirmButtons buttons, const std::string& text) {
    return showing([&] { return boxes_.confirm(buttons, text); });
}

void BoxGate::whenClosed(std::function<void()> action) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(action));
    }
    // The action is queued even when no box is open, so those that came earlier still run first.
    drain();
}

std::size_t BoxGate::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size();
}

void BoxGate::drain() {
    // An action may open a box of its own: the rest waits for that one to close, and its closing
    // drains again.
    while (!isOpen()) {
        std::function<void()> next;
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                return;
            }
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Called with mutex_ released, since the action may call whenClosed(), which locks it
        // again.
        next();
    }
}

}  // namespace library
