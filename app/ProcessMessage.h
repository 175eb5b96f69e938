#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flows/TaskParameters.h"

namespace library {

// What a page's `app` call becomes: a name and arguments, each a text or a 32-bit integer.
struct ProcessMessage {
    std::string name;
    std::vector<TaskValue> arguments;

    // The argument at the index, as the type the message's row gives it. Throws
    // std::out_of_range or std::bad_variant_access for a message that does not fit its row.
    const std::string& text(std::size_t index) const {
        return std::get<std::string>(arguments.at(index));
    }
    std::int32_t integer(std::size_t index) const {
        return std::get<std::int32_t>(arguments.at(index));
    }

    bool operator==(const ProcessMessage&) const = default;
};

}  // namespace library
