#pragma once

#include <chrono>
#include <filesystem>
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
    bool closeAtOnce = false;       // close the connection without answering anything
    bool authFailed = false;        // answer "Auth Failed", as to a token used elsewhere
};

// Rules written "PATH:latency:MS", "PATH:status:CODE", "PATH:not-json", "PATH:drop",
// "PATH:bandwidth:KBPS", "PATH:close" or "PATH:auth-failed". PATH is exact, or a prefix when it
// ends in '*' ("*" alone matches every path). Every rule that matches a path adds to its fault.
class FaultPlan {
public:
    // Adds one rule; throws std::invalid_argument with a readable reason when it is malformed.
    void add(std::string_view rule);
    // Rules read from this file, one a line, at every request besides the fixed ones: a test
    // changes the faults of a running service by rewriting it. A missing file holds no rule.
    void watchFile(std::filesystem::path file) { ruleFile_ = std::move(file); }
    // Throws std::invalid_argument when the watched file holds a malformed rule.
    Fault forPath(std::string_view path) const;
    bool empty() const { return rules_.empty() && !ruleFile_; }

private:
    struct Rule {
        std::string path;
        Fault fault;
    };
    static Rule parse(std::string_view rule);
    static void combine(Fault& combined, const std::vector<Rule>& rules, std::string_view path);
    std::vector<Rule> rules_;
    std::optional<std::filesystem::path> ruleFile_;
};

}  // namespace reference_service
