#include "pages/ContentPolicy.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace library::pages {

namespace {

constexpr std::string_view kCharsetLine = "<meta charset=\"utf-8\">";
constexpr std::string_view kPolicyLineStart = "<meta http-equiv=\"Content-Security-Policy\"";
constexpr std::string_view kScriptStart = "<script";
constexpr std::string_view kNonceAttribute = " nonce=\"";
constexpr std::string_view kSourceAttribute = " src=\"";
constexpr std::string_view kScriptFileEnd = "\"></script>";
// Every handler the generators write has this form, and so has every script address of their
// links; values inside them are HTML-escaped, so the attribute ends at the next double quote.
// The browser runs a script address under the policy only when its hash (of the whole address)
// is listed, as for a handler.
constexpr std::string_view kHandlerStart = "onClick=\"";
constexpr std::string_view kScriptAddressStart = "href=\"javascript:";

std::string base64(const unsigned char* bytes, std::size_t size) {
    std::string encoded(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes,
                                        static_cast<int>(size));
    encoded.resize(static_cast<std::size_t>(written));
    return encoded;
}

// One digest context for a page's many handlers: fetching the digest and a context per handler
// costs more than hashing it.
class Sha256 {
public:
    Sha256() : digest_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {
        if (!digest_ || !context_) {
            throw std::runtime_error("no SHA-256 digest");
        }
    }
    ~Sha256() {
        EVP_MD_CTX_free(context_);
        EVP_MD_free(digest_);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // The policy's source for the text: 'sha256-' and the base64 digest.
    std::string source(std::string_view text) {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (EVP_DigestInit_ex2(context_, digest_, nullptr) != 1 ||
            EVP_DigestUpdate(context_, text.data(), text.size()) != 1 ||
            EVP_DigestFinal_ex(context_, digest.data(), &size) != 1) {
            throw std::runtime_error("cannot hash a click handler");
        }
        return "'sha256-" + base64(digest.data(), size) + "'";
    }

private:
    EVP_MD* digest_;
    EVP_MD_CTX* context_;
};

void checkNonce(std::string_view nonce) {
    const bool base64Text = std::all_of(nonce.begin(), nonce.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=';
    });
    if (nonce.size() < 22 || nonce.size() > 128 || !base64Text) {
        throw std::invalid_argument("a page nonce must be base64 of at least 16 random bytes");
    }
}

// The four entities htmlEscape writes, decoded as the browser decodes them.
std::string attributeValue(std::string_view escaped) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string value;
    value.reserve(escaped.size());
    while (!escaped.empty()) {
        bool decoded = false;
        if (escaped.front() == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (escaped.starts_with(entity)) {
                    value += c;
                    escaped.remove_prefix(entity.size());
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            value += escaped.front();
            escaped.remove_prefix(1);
        }
    }
    return value;
}

// The values of the attributes that start as `start` (up to its quote) in the markup.
void collectValues(std::string_view markup, std::string_view start,
                   std::vector<std::string>& values) {
    const std::size_t valueOffset = start.find('"') + 1;
    std::size_t at = 0;
    while ((at = markup.find(start, at)) != std::string_view::npos) {
        at += valueOffset;
        const std::size_t end = markup.find('"', at);
        if (end == std::string_view::npos) {
            break;
        }
        values.push_back(attributeValue(markup.substr(at, end - at)));
        at = end + 1;
    }
}

void collectHandlers(std::string_view markup, std::vector<std::string>& handlers) {
    collectValues(markup, kHandlerStart, handlers);
    collectValues(markup, kScriptAddressStart, handlers);
}

// A script line as the generators write it (an inline block's "<script>", or a script file's
// `<script src="..."></script>`), with or without the nonce of an earlier pass: the line with
// this nonce. Other lines: nothing.
std::optional<std::string> withNonce(std::string_view line, std::string_view nonce) {
    if (!line.starts_with(kScriptStart)) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(kScriptStart.size());
    if (rest.starts_with(kNonceAttribute)) {
        const std::size_t end = rest.find('"', kNonceAttribute.size());
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(end + 1);
    }
    const bool inlineBlock = rest == ">";
    const bool file =
        rest.starts_with(kSourceAttribute) && rest.ends_with(kScriptFileEnd) &&
        rest.size() > kSourceAttribute.size() + kScriptFileEnd.size() &&
        rest.find('"', kSourceAttribute.size()) == rest.size() - kScriptFileEnd.size();
    if (!inlineBlock && !file) {
        return std::nullopt;
    }
    return std::string(kScriptStart) + std::string(kNonceAttribute) + std::string(nonce) + "\"" +
           std::string(rest);
}

}  // namespace

std::string contentPolicy(std::string_view nonce, std::span<const std::string> handlers) {
    checkNonce(nonce);
    // Each distinct text once, in the order of the page.
    std::unordered_set<std::string_view> seen;
    seen.reserve(handlers.size());
    Sha256 sha256;
    std::string scripts = "script-src 'nonce-" + std::string(nonce) + "'";
    for (const std::string& handler : handlers) {
        if (seen.insert(handler).second) {
            scripts += seen.size() == 1 ? " 'unsafe-hashes' " : " ";
            scripts += sha256.source(handler);
        }
    }
    return "default-src 'none'; " + scripts +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' http: https:; font-src 'self'; "
           "frame-src 'none'; child-src 'none'; object-src 'none'; form-action 'none'; "
           "base-uri 'none'";
}

std::string withContentPolicy(std::string_view page, std::string_view nonce,
                              std::span<const std::string> fragments) {
    std::vector<std::string> handlers;
    collectHandlers(page, handlers);
    for (const std::string& fragment : fragments) {
        collectHandlers(fragment, handlers);
    }
    const std::string policyLine =
        std::string(kPolicyLineStart) + " content=\"" + contentPolicy(nonce, handlers) + "\">";

    std::string finished;
    finished.reserve(page.size() + policyLine.size() + 256);
    bool policyWritten = false;
    while (!page.empty()) {
        const std::size_t end = page.find('\n');
        std::string_view line = page.substr(0, end);
        page.remove_prefix(end == std::string_view::npos ? page.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(kPolicyLineStart)) {
            continue;
        }
        if (const auto nonced = withNonce(line, nonce)) {
            finished += *nonced;
        } else {
            finished += line;
        }
        finished += "\r\n";
        if (!policyWritten && line == kCharsetLine) {
            finished += policyLine;
            finished += "\r\n";
            policyWritten = true;
        }
    }
    if (!policyWritten) {
        throw std::logic_error("a page without its charset line cannot carry its policy");
    }
    return finished;
}

}  // namespace library::pages
