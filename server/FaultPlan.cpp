/*
 * Turns fault rules written as text into Fault values and merges those that match a request path
 * into one. Fixed rules are parsed once, when they are added, while the watched file is read and
 * parsed again at each forPath() call, so an edit takes effect at the next request. File rules are
 * merged after the fixed ones, which lets them override a status or bandwidth.
 */
#include "server/FaultPlan.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace reference_service {

namespace {

// The whole text has to be a number: "12x" stops from_chars before the end and is refused, as are
// an empty text, an overflow and a value outside lowest to highest, both of which are allowed.
int parseNumber(std::string_view text, int lowest, int highest, std::string_view what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < lowest || value > highest) {
        throw std::invalid_argument(std::string(what) + " must be a number from " +
                                    std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value;
}

bool matches(std::string_view pattern, std::string_view path) {
    if (!pattern.empty() && pattern.back() == '*') {
        return path.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
    }
    return pattern == path;
}

}  // namespace

void FaultPlan::add(std::string_view rule) {
    rules_.push_back(parse(rule));
}

FaultPlan::Rule FaultPlan::parse(std::string_view rule) {
    const auto firstColon = rule.find(':');
    if (firstColon == std::string_view::npos || firstColon == 0) {
        throw std::invalid_argument("a fault is PATH:KIND[:VALUE], got \"" + std::string(rule) +
                                    "\"");
    }
    // For "/a:status:503" the path is "/a", the rest "status:503", the kind "status" and the value
    // "503". The path ends at the first colon, so it cannot contain one itself.
    const auto path = rule.substr(0, firstColon);
    const auto rest = rule.substr(firstColon + 1);
    const auto secondColon = rest.find(':');
    const auto kind = rest.substr(0, secondColon);
    const auto value =
        secondColon == std::string_view::npos ? std::string_view() : rest.substr(secondColon + 1);
    // Kept apart from the value because "drop:" has a colon with nothing after it, which is
    // refused, unlike plain "drop".
    const bool hasValue = secondColon != std::string_view::npos;

    Fault fault;
    if (kind == "latency" && hasValue) {
        fault.latency = std::chrono::milliseconds(parseNumber(value, 0, 60'000, "latency"));
    } else if (kind == "status" && hasValue) {
        fault.httpStatus = parseNumber(value, 400, 599, "status");
    } else if (kind == "not-json" && !hasValue) {
        fault.notJson = true;
    } else if (kind == "drop" && !hasValue) {
        fault.dropMidBody = true;
    } else if (kind == "bandwidth" && hasValue) {
        fault.bandwidth = parseNumber(value, 1, 1'000'000, "bandwidth");
    } else if (kind == "close" && !hasValue) {
        fault.closeAtOnce = true;
    } else if (kind == "auth-failed" && !hasValue) {
        fault.authFailed = true;
    } else {
        throw std::invalid_argument("unknown fault \"" + std::string(rest) +
                                    "\": use latency:MS, status:CODE, not-json, drop, "
                                    "bandwidth:KBPS, close or auth-failed");
    }
    return {std::string(path), fault};
}

Fault FaultPlan::forPath(std::string_view path) const {
    Fault combined;
    combine(combined, rules_, path);
    if (ruleFile_) {
        std::vector<Rule> watched;
        std::ifstream in(*ruleFile_);
        for (std::string line; std::getline(in, line);) {
            // getline leaves the carriage return of a Windows line ending, which would otherwise
            // become part of the kind or value.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                watched.push_back(parse(line));
            }
        }
        combine(combined, watched, path);
    }
    return combined;
}

void FaultPlan::combine(Fault& combined, const std::vector<Rule>& rules, std::string_view path) {
    for (const auto& rule : rules) {
        if (!matches(rule.path, path)) {
            continue;
        }
        // Latencies add up, so rules of 100 and 200 ms give 300 ms. For status and bandwidth the
        // last matching rule that sets one wins, and a flag once set stays set.
        combined.latency += rule.fault.latency;
        if (rule.fault.httpStatus) {
            combined.httpStatus = rule.fault.httpStatus;
        }
        combined.notJson = combined.notJson || rule.fault.notJson;
        combined.dropMidBody = combined.dropMidBody || rule.fault.dropMidBody;
        if (rule.fault.bandwidth > 0) {
            combined.bandwidth = rule.fault.bandwidth;
        }
        combined.closeAtOnce = combined.closeAtOnce || rule.fault.closeAtOnce;
        combined.authFailed = combined.authFailed || rule.fault.authFailed;
    }
}

}  // namespace reference_service
