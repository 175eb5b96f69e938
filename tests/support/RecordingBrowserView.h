#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "service/BrowserView.h"

namespace library::testing {

// Records what was asked of a browser view, in order. Safe to call from any thread.
class RecordingBrowserView final : public IBrowserView {
public:
    enum class Operation { Load, Reload, ExecuteScript };

    struct Call {
        Operation operation;
        std::string argument;  // the URL or the script; empty for a reload
        bool operator==(const Call&) const = default;
    };

    void load(const std::string& url) override { record({Operation::Load, url}); }
    void reload() override { record({Operation::Reload, {}}); }
    void executeScript(const std::string& code) override {
        record({Operation::ExecuteScript, code});
    }

    std::vector<Call> calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // The URL of the last load, or empty text.
    std::string lastLoadedUrl() const {
        const std::lock_guard lock(mutex_);
        for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
            if (call->operation == Operation::Load) {
                return call->argument;
            }
        }
        return {};
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    void record(Call call) {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace library::testing
