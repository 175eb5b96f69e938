/*
 * Encodes text for URLs and form bodies, and compares URLs by origin. percentEncode and pathText
 * walk the text byte by byte through the same unreserved test and differ only in keeping "/";
 * formUrlEncoded builds on percentEncode. sameOrigin leaves the parsing to libcurl's URL API and
 * compares the lowered parts. The functions share no state.
 */
#include "service/UrlEncoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace library {

namespace {

// By ASCII ranges, not <cctype>: under an 8-bit locale those count bytes of UTF-8 sequences as
// letters, which would then be sent raw.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Byte 0xC3 gives 12 and 3, so "%C3". The unsigned type keeps both indexes within 0 to 15.
void appendEncoded(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Gives nothing when the URL cannot be parsed or lacks a scheme, host or port.
std::optional<Origin> originOf(const std::string& url) {
    struct UrlDeleter {
        void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
    };
    const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto part = [&handle](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK || text == nullptr) {
            return std::nullopt;
        }
        std::string value(text);
        // libcurl allocated the text, so curl_free releases it once it is copied.
        curl_free(text);
        return value;
    };
    const auto scheme = part(CURLUPART_SCHEME, 0);
    const auto host = part(CURLUPART_HOST, 0);
    const auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    return Origin{lowered(*scheme), lowered(*host), *port};
}

}  // namespace

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (unreserved(c)) {
            out += raw;
        } else {
            appendEncoded(out, c);
        }
    }
    return out;
}

std::string formUrlEncoded(const FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least "=", so the body is empty only before the first one.
        if (!body.empty()) {
            body += '&';
        }
        body += percentEncode(name);
        body += '=';
        body += percentEncode(value);
    }
    return body;
}

std::string pathText(std::string_view text) {
    std::string out;
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (unreserved(c) || c == '/') {
            out += raw;
        } else {
            appendEncoded(out, c);
        }
    }
    return out;
}

bool hasDotSegment(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("/\\", start);
        // For the last segment end is npos and substr clamps the length: "a/.." gives "a", then
        // "..".
        const std::string_view segment = text.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
}

std::string schemeOf(std::string_view url) {
    const std::size_t end = url.find("://");
    return end == std::string_view::npos ? std::string() : lowered(std::string(url.substr(0, end)));
}

bool sameOrigin(const std::string& first, const std::string& second) {
    const auto a = originOf(first);
    const auto b = originOf(second);
    // A URL without an origin equals nothing, not even itself.
    return a && b && *a == *b;
}

}  // namespace library
