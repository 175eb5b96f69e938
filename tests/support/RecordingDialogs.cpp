#include "tests/support/RecordingDialogs.h"

#include <gtest/gtest.h>

namespace library::testing {

void RecordingDialogs::record(Shown shown) {
    const std::lock_guard lock(mutex_);
    shown_.push_back(std::move(shown));
}

void RecordingDialogs::message(DialogKind kind, const std::string& text) {
    record({Form::Message, kind, {}, text});
}

void RecordingDialogs::titledMessage(DialogKind kind, const std::string& title,
                                     const std::string& text) {
    record({Form::Titled, kind, title, text});
}

void RecordingDialogs::acknowledge(DialogKind kind, const std::string& text) {
    record({Form::Acknowledge, kind, {}, text});
}

bool RecordingDialogs::confirm(ConfirmButtons buttons, const std::string& text) {
    record({Form::Confirm, DialogKind::Information, {}, text, buttons});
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

void RecordingDialogs::clear() {
    const std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

}  // namespace library::testing
