#pragma once

#include <mutex>
#include <string>

namespace library {

// What the login answer tells about the member. Workers read it as one set while the main thread
// may replace it, so a request never sends the token of one login with the user id of another.
struct UserIdentity {
    std::string UserId;
    std::string Username;
    std::string Token;
    std::string Name;
    std::string LastDate;
    std::string ProfilePict;
    std::string UserLevel;
};

class UserProperties {
public:
    UserIdentity get() const {
        const std::lock_guard lock(mutex_);
        return identity_;
    }
    void set(UserIdentity identity) {
        const std::lock_guard lock(mutex_);
        identity_ = std::move(identity);
    }

private:
    mutable std::mutex mutex_;
    UserIdentity identity_;
};

}  // namespace library
