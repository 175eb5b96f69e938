#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace reference_service {

using Json = nlohmann::ordered_json;

// A request the service turns down; its message becomes the answer's "msg" under code "500".
class RequestRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The token check failed: the client sends the member back to the login page on this exact text.
inline constexpr const char* AuthFailed = "Auth Failed";

// {"code":"200","msg":msg}; payload members are added by the caller.
Json successAnswer(const std::string& msg = "OK");
// {"code":"500","msg":msg}
Json failureAnswer(const std::string& msg);

void sendJson(httplib::Response& response, const Json& answer);

}  // namespace reference_service
