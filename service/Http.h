#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace library::http {

// The largest reply body taken by default: no answer of the service comes near it.
inline constexpr std::int64_t kAnswerSizeLimit = std::int64_t{64} << 20;

struct Header {
    std::string name;
    std::string value;
};

// One part of a multipart/form-data body.
struct MultipartPart {
    std::string name;
    std::string data;
    std::string contentType;
    // Empty for a plain field; a file part carries the file's name.
    std::string fileName;
};

struct Request {
    enum class Method { Get, Post };

    std::string url;
    Method method = Method::Get;
    // Sent in this order, after the lines libcurl writes itself (Host, Accept).
    std::vector<Header> headers;
    // Body of a POST: either raw bytes with their content type, or multipart parts.
    std::string body;
    std::string contentType;
    std::vector<MultipartPart> multipart;

    // Extra CA bundle trusted besides the system's store; empty for the store alone.
    std::string caFile;
    std::chrono::milliseconds connectTimeout{15'000};
    // Longest wait for the next byte once connected (the reply must keep arriving).
    std::chrono::milliseconds readTimeout{30'000};
    // Upper bound of the whole exchange, so a reply trickling in forever still ends.
    std::chrono::milliseconds totalTimeout{300'000};
    bool followRedirects = false;
    // Keeps cookies across the redirects of this one request (never beyond it).
    bool keepCookies = false;
    // The one scheme ("http" or "https") the request and its redirects may use; empty for the
    // scheme of `url`. An address of any other scheme fails without being contacted.
    std::string scheme;
    // A body longer than this, or longer than the reply's own Content-Length, ends the transfer
    // as it arrives: without a Content-Length nothing else would stop an endless reply.
    std::int64_t bodyLimit = kAnswerSizeLimit;
    // Called on the requesting thread, often (as data arrives, and at least once a second while
    // it waits), with the bytes of a 2xx reply's body so far and its announced size, 0 when it
    // announced none. Never for a redirect's or an error's body.
    std::function<void(std::int64_t received, std::int64_t total)> onBodyProgress;
};

struct Result {
    // Set when no complete reply arrived: refused connection, name resolution, TLS failure,
    // time-out, cancellation.
    std::optional<std::string> transportError;
    long status = 0;
    // The reply's status line, e.g. "HTTP/1.1 404 Not Found".
    std::string statusLine;
    std::string body;
    bool cancelled = false;
    // The body broke the request's bodyLimit or its Content-Length: transportError says how,
    // status is the reply's and the body is empty.
    bool bodyRefused = false;

    bool succeeded() const noexcept { return !transportError && status >= 200 && status < 300; }
    // Why the request failed: the transport error, or the status line of a reply outside 2xx.
    std::string failureText() const;
};

// Runs one request on a handle of its own (no connection, cookie or header outlives it). Blocks
// the calling thread; ends promptly when the current task's cancellation token is cancelled.
// Never throws for transport or HTTP failures.
Result perform(const Request& request);

// Initialises libcurl once per process; call on the main thread before any worker sends requests.
void initialise();

}  // namespace library::http
