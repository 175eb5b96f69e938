#pragma once

#include <httplib.h>

#include <map>
#include <string>
#include <string_view>

namespace reference_service {

// The fields of an application/x-www-form-urlencoded body, read strictly: a bad percent escape,
// text that is not UTF-8 or a body of another content type is refused with a clear message.
class FormFields {
public:
    static FormFields of(const httplib::Request& request);
    static FormFields parse(std::string_view body);

    bool has(const std::string& name) const { return fields_.contains(name); }
    // The field's value, or empty text when absent.
    std::string value(const std::string& name) const;
    // The field's value; refused when absent or empty.
    std::string required(const std::string& name) const;
    // The field as a decimal integer within the bounds; refused otherwise.
    int number(const std::string& name, int minimum, int maximum) const;

private:
    std::map<std::string, std::string> fields_;
};

// The service headers a request carries (missing ones read as empty text).
struct ServiceHeaders {
    std::string clientId;
    std::string os;
    std::string uuid;
    std::string key;
    std::string userId;
    std::string userLevel;
    bool allSix = false;

    static ServiceHeaders of(const httplib::Request& request);
};

// "scheme://host[:port]" the request came to, so URLs in answers point back to the same origin.
// A Host header with anything but host-name characters falls back to the loopback address.
std::string originOf(const httplib::Request& request, bool tls, int port);

bool isValidUtf8(std::string_view text);

}  // namespace reference_service
