#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace library {

// A task parameter or message value: a text or a 32-bit signed integer.
using TaskValue = std::variant<std::string, std::int32_t>;

// The named parameters of a background task, set before it runs and read by its body and its
// completion. Reading a name that was never set, or as the other type, throws std::out_of_range
// or std::bad_variant_access: both are programming faults.
class TaskParameters {
public:
    void set(const std::string& name, TaskValue value) { values_[name] = std::move(value); }
    bool has(const std::string& name) const { return values_.contains(name); }
    const std::string& text(const std::string& name) const {
        return std::get<std::string>(values_.at(name));
    }
    std::int32_t integer(const std::string& name) const {
        return std::get<std::int32_t>(values_.at(name));
    }

private:
    std::map<std::string, TaskValue> values_;
};

}  // namespace library
