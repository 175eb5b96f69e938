#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/BrowserViewId.h"
#include "app/ProcessMessage.h"

namespace library {

// Routes each message of the pages to the row of its name. Rows run one at a time: a message that
// arrives while a row is still running (its message box is open) is handled after it, in arrival
// order, so no row ever re-enters another. A name without a row changes nothing.
class MessageDispatcher {
public:
    using Row = std::function<void(BrowserViewId sender, const ProcessMessage& message)>;

    void addRow(std::string name, Row row);
    bool hasRow(std::string_view name) const;

    void receive(BrowserViewId sender, ProcessMessage message);

private:
    struct Pending {
        BrowserViewId sender;
        ProcessMessage message;
    };
    void dispatch(const Pending& pending) const;

    std::unordered_map<std::string, Row> rows_;
    std::deque<Pending> pending_;
    bool dispatching_ = false;
};

}  // namespace library
