/*
 * Stands in for real dialog boxes in tests. Each way of showing a box builds a Shown, appends it
 * to the log and passes it to hold, which either returns at once or runs a nested event loop until
 * closeBox ends it. A confirmation that was not held takes the oldest scripted answer instead. The
 * mutex guards the log and the scripted answers, not the state of the held boxes.
 */
#include "tests/support/RecordingDialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace library::testing {

// Lives on the stack of the hold call that opened it. held_ only borrows the pointer, so closeBox
// takes it out before that call returns.
struct RecordingDialogs::HeldBox {
    QEventLoop loop;
    bool answer = false;
};

void RecordingDialogs::record(Shown shown) {
    const std::lock_guard lock(mutex_);
    shown_.push_back(std::move(shown));
}

bool RecordingDialogs::hold(const Shown& box, bool& answer) {
    const QCoreApplication* const application = QCoreApplication::instance();
    // Returning false leaves answer untouched and sends confirm to the scripted answers.
    if (!whileOpen_ || application == nullptr ||
        QThread::currentThread() != application->thread()) {
        return false;
    }
    HeldBox held;
    held_.push_back(&held);
    // The zero timer can fire only once exec below is running, so a closeBox made from whileOpen_
    // quits a loop that has started.
    QTimer::singleShot(0, &held.loop, [this, box] {
        if (whileOpen_) {
            whileOpen_(box);
        }
    });
    held.loop.exec();
    answer = held.answer;
    return true;
}

void RecordingDialogs::holdBoxesOpen(std::function<void(const Shown& box)> whileOpen) {
    whileOpen_ = std::move(whileOpen);
}

void RecordingDialogs::stopHoldingBoxes() {
    whileOpen_ = nullptr;
}

void RecordingDialogs::closeBox(bool answer) {
    if (held_.empty()) {
        ADD_FAILURE() << "no box is open";
        return;
    }
    HeldBox* const innermost = held_.back();
    // quit only asks the loop to end and hold returns later, so the box leaves held_ here: a
    // second closeBox then reaches the next box outward.
    held_.pop_back();
    innermost->answer = answer;
    innermost->loop.quit();
}

int RecordingDialogs::openBoxes() const {
    return static_cast<int>(held_.size());
}

void RecordingDialogs::message(DialogKind kind, const std::string& text) {
    const Shown box{Form::Message, kind, {}, text};
    record(box);
    bool ignored = false;
    hold(box, ignored);
}

void RecordingDialogs::titledMessage(DialogKind kind, const std::string& title,
                                     const std::string& text) {
    const Shown box{Form::Titled, kind, title, text};
    record(box);
    bool ignored = false;
    hold(box, ignored);
}

void RecordingDialogs::acknowledge(DialogKind kind, const std::string& text) {
    const Shown box{Form::Acknowledge, kind, {}, text};
    record(box);
    bool ignored = false;
    hold(box, ignored);
}

bool RecordingDialogs::confirm(ConfirmButtons buttons, const std::string& text) {
    const Shown box{Form::Confirm, DialogKind::Information, {}, text, buttons};
    // The mutex is free again before hold runs, because a box opened from inside the nested loop
    // also calls record and would deadlock on it.
    record(box);
    if (bool answer = false; hold(box, answer)) {
        return answer;
    }
    const std::lock_guard lock(mutex_);
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted confirmation: " << text;
        return false;
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingDialogs::scriptConfirmation(bool answer) {
    const std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<RecordingDialogs::Shown> RecordingDialogs::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::string> RecordingDialogs::texts() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& box : shown_) {
        texts.push_back(box.text);
    }
    return texts;
}

// Boxes still open and the whileOpen_ callback stay as they are.
void RecordingDialogs::clear() {
    const std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

}  // namespace library::testing
