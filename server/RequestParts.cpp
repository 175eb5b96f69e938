/*
 * Turns the raw text of a request into checked values: form fields, service headers and the origin
 * used in URLs. A form body is split into pairs first and percent-decoded afterwards, and the
 * decoded text must be valid UTF-8 before it is stored. Bad form input leaves as a RequestRefused
 * exception, which jsonEndpoint turns into an answer. Missing headers and an unusable Host are not
 * refused; they give empty text and a fallback address.
 */
#include "server/RequestParts.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "server/Answers.h"

namespace reference_service {

namespace {

// Returns -1 for anything but a hex digit, since 0 is a real value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// UTF-8 is checked on the finished text because one character may be spread over several escapes:
// "%C3%A9" is two bytes but a single letter.
std::string decodeComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded.push_back(' ');
        } else if (text[i] == '%') {
            // Both digits must lie inside the text. "%41" has size 3, so index 2 exists and the
            // byte is 4 * 16 + 1 = 65, 'A'; "%4" has size 2 and is refused.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw RequestRefused("Format formulir tidak valid: escape persen yang rusak");
            }
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    if (!isValidUtf8(decoded)) {
        throw RequestRefused("Format formulir tidak valid: teks bukan UTF-8");
    }
    return decoded;
}

// Colon and square brackets are allowed for ports and IPv6 literals such as "[::1]:8080".
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}

}  // namespace

// Only the start of the header is compared, so a trailing "; charset=UTF-8" is accepted.
FormFields FormFields::of(const httplib::Request& request) {
    const auto type = request.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
        throw RequestRefused(
            "Format formulir tidak valid: diharapkan application/x-www-form-urlencoded");
    }
    return parse(request.body);
}

// Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of a name or value
// instead of acting as a separator.
FormFields FormFields::parse(std::string_view body) {
    FormFields form;
    std::size_t start = 0;
    // For "a=1&b" the pairs end at 3 and 5, and start becomes 4, then 6, which is past the size
    // and ends the loop. Empty pairs, as in "a=1&&b=2", are skipped.
    while (start <= body.size() && !body.empty()) {
        const auto end = std::min(body.find('&', start), body.size());
        const auto pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' separates, so "k=a=b" gives the value "a=b". A pair without one
            // is a field with an empty value.
            const auto equals = pair.find('=');
            auto name = decodeComponent(pair.substr(0, equals));
            auto value = equals == std::string_view::npos
                             ? std::string()
                             : decodeComponent(pair.substr(equals + 1));
            // The first occurrence of a repeated field counts.
            form.fields_.try_emplace(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return form;
}

std::string FormFields::value(const std::string& name) const {
    const auto found = fields_.find(name);
    return found == fields_.end() ? std::string() : found->second;
}

std::string FormFields::required(const std::string& name) const {
    auto text = value(name);
    if (text.empty()) {
        throw RequestRefused("Kolom \"" + name + "\" wajib diisi");
    }
    return text;
}

// The conversion must use up the whole text, so "12x", " 12" and "+12" are refused. A number too
// large for int is reported as an error and gets the same refusal.
int FormFields::number(const std::string& name, int minimum, int maximum) const {
    const auto text = required(name);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < minimum ||
        number > maximum) {
        throw RequestRefused("Kolom \"" + name + "\" harus bilangan dari " +
                             std::to_string(minimum) + " sampai " + std::to_string(maximum));
    }
    return number;
}

ServiceHeaders ServiceHeaders::of(const httplib::Request& request) {
    static constexpr std::array<const char*, 6> Names = {"CLIENTID", "OS",     "UUID",
                                                         "KEY",      "USERID", "USERLEVEL"};
    ServiceHeaders headers{
        request.get_header_value("CLIENTID"), request.get_header_value("OS"),
        request.get_header_value("UUID"),     request.get_header_value("KEY"),
        request.get_header_value("USERID"),   request.get_header_value("USERLEVEL")};
    // Counts presence, not content: a header sent with an empty value still counts.
    headers.allSix = std::all_of(Names.begin(), Names.end(),
                                 [&](const char* name) { return request.has_header(name); });
    return headers;
}

std::string originOf(const httplib::Request& request, bool tls, int port) {
    const auto host = request.get_header_value("Host");
    const bool usable = !host.empty() && host.size() <= 255 &&
                        std::all_of(host.begin(), host.end(), isHostCharacter);
    return std::string(tls ? "https://" : "http://") +
           (usable ? host : "127.0.0.1:" + std::to_string(port));
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int continuation = 0;
        unsigned codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            continuation = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            continuation = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            continuation = 3;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // The index tested is that of the sequence's last byte, so a character cut off at the end
        // of the text is invalid.
        if (i + static_cast<std::size_t>(continuation) >= text.size()) {
            return false;
        }
        for (int k = 1; k <= continuation; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each following byte adds six bits: C3 A9 gives 3 * 64 + 41 = 233, which is U+00E9.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by the number of continuation bytes. A smaller code point was written longer
        // than necessary, as in C0 80 for 0, and is invalid, as are surrogates and values above
        // 0x10FFFF.
        static constexpr std::array<unsigned, 4> Smallest = {0, 0x80, 0x800, 0x10000};
        if (codePoint < Smallest[static_cast<std::size_t>(continuation)] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(continuation) + 1;
    }
    return true;
}

}  // namespace reference_service
