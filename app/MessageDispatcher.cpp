#include "app/MessageDispatcher.h"

#include <QtGlobal>
#include <exception>

namespace library {

void MessageDispatcher::addRow(std::string name, Row row) {
    rows_.insert_or_assign(std::move(name), std::move(row));
}

bool MessageDispatcher::hasRow(std::string_view name) const {
    return rows_.contains(std::string(name));
}

void MessageDispatcher::receive(BrowserViewId sender, ProcessMessage message) {
    pending_.push_back({sender, std::move(message)});
    if (dispatching_) {
        return;
    }
    dispatching_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{dispatching_};
    while (!pending_.empty()) {
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        dispatch(next);
    }
}

void MessageDispatcher::dispatch(const Pending& pending) const {
    const auto row = rows_.find(pending.message.name);
    if (row == rows_.end()) {
        return;
    }
    try {
        row->second(pending.sender, pending.message);
    } catch (const std::exception& failure) {
        // Only a message that does not fit its row gets here (the pages always send the row's
        // arguments); it is dropped so the next one is still handled.
        qWarning("message \"%s\" dropped: %s", pending.message.name.c_str(), failure.what());
    }
}

}  // namespace library
