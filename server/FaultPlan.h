#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference_service {

// What tests ask the service to do wrong on chosen paths.
struct Fault {
    std::chrono::milliseconds latency{0};
    std::optional<int> httpStatus;  // answer this HTTP error status instead
    bool notJson = false;           // answer 200 with a body that is not JSON
    bool dropMidBody = false;       // announce the whole answer, send half, close the connection
    int bandwidth = 0;              // KB a second for the body (a slow line); 0: no limit
};

// Rules written "PATH:latency:MS", "PATH:status:CODE", "PATH:not-json", "PATH:drop" or
// "PATH:bandwidth:KBPS". PATH is
// exact, or a prefix when it ends in '*' ("*" alone matches every path). Every rule that matches
// a path adds to its fault.
class FaultPlan {
public:
    // Adds one rule; throws std::invalid_argument with a readable reason when it is malformed.
    void add(std::string_view rule);
    Fault forPath(std::string_view path) const;
    bool empty() const { return rules_.empty(); }

private:
    struct Rule {
        std::string path;
        Fault fault;
    };
    std::vector<Rule> rules_;
};

}  // namespace reference_service
