#pragma once

// What the client makes of each fault when a request fails in transport or its reply is no
// answer: the failure text after the request's error tag.
#include <string>

#include "service/ServiceAnswer.h"
#include "tests/faults/FaultMatrix.h"

namespace library::testing {

inline std::string failureTextOf(Fault fault) {
    switch (fault) {
        case Fault::Refused:
            return "Empty reply from server";
        case Fault::TimedOut:
            return "Read timed out after " + std::to_string(kReadTimeout.count()) + " milliseconds";
        case Fault::Http500:
            return "HTTP/1.1 500";
        case Fault::NotJson:
            return std::string(kNotJsonObjectText);
        case Fault::Dropped:
            return "transfer closed with";
        case Fault::AuthFailed:
            return "Auth Failed";
    }
    return {};
}

// A cell's expectation: the boxes' text prefixes in order and where the member ends up.
struct Expected {
    std::vector<std::string> boxes;
    std::string where;
};

}  // namespace library::testing
