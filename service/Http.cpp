#include "service/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "service/Cancellation.h"
#include "service/UrlEncoding.h"

namespace library::http {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }
};

// What the callbacks see while the transfer runs on this thread.
struct TransferState {
    Result* result = nullptr;
    const Request* request = nullptr;
    CURL* handle = nullptr;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t uploaded = 0;
    // The Content-Length of the reply now arriving, as its header says. libcurl itself ignores
    // it beside a chunked encoding, where a body could otherwise run on past it.
    std::optional<std::int64_t> announcedLength;
    // Why the body was refused, once it was.
    std::string bodyRefusal;
};

// Header lines must not smuggle in line breaks: a token or id from an answer could otherwise add
// headers or a second request.
std::string headerSafe(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

std::string headerLine(const Header& header) {
    // libcurl drops a header written "Name:"; "Name;" sends it with an empty value.
    const std::string name = headerSafe(header.name);
    const std::string value = headerSafe(header.value);
    // Emptiness is tested after cleaning, so a value made only of line breaks also takes the
    // "Name;" form.
    return value.empty() ? name + ";" : name + ": " + value;
}

// Why a body that has reached `received` bytes may not go on, or empty text while it may.
std::string bodyRefusal(std::int64_t received, std::optional<std::int64_t> announced,
                        std::int64_t limit) {
    if (announced && received > *announced) {
        return "reply body longer than its Content-Length of " + std::to_string(*announced) +
               " bytes";
    }
    if (received > limit || announced.value_or(0) > limit) {
        return "reply body over the limit of " + std::to_string(limit) + " bytes";
    }
    return {};
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    state.lastActivity = Clock::now();
    const std::size_t length = size * count;
    const auto received = static_cast<std::int64_t>(state.result->body.size() + length);
    state.bodyRefusal = bodyRefusal(received, state.announcedLength, state.request->bodyLimit);
    if (!state.bodyRefusal.empty()) {
        return CURL_WRITEFUNC_ERROR;
    }
    state.result->body.append(data, length);
    return length;
}

// The value of a Content-Length header line, when the line is one with a valid value.
std::optional<std::int64_t> contentLength(std::string_view line) {
    constexpr std::string_view kName = "content-length:";
    if (line.size() < kName.size() ||
        !std::ranges::equal(line.substr(0, kName.size()), kName, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
        return std::nullopt;
    }
    std::string_view value = line.substr(kName.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc() || end != value.data() + value.size() || length < 0) {
        return std::nullopt;
    }
    return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    state.lastActivity = Clock::now();
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    if (line.starts_with("HTTP/")) {
        // A new reply: a redirect's headers say nothing of the next one's body.
        state.announcedLength.reset();
        state.result->statusLine = std::move(line);
    } else if (const auto length = contentLength(line)) {
        state.announcedLength = length;
    }
    return size * count;
}

int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
               curl_off_t uploaded) {
    auto& state = *static_cast<TransferState*>(user);
    // libcurl also calls this while nothing moves, so only a changed count is activity; otherwise
    // a stalled transfer would never reach the read time-out.
    if (uploaded != state.uploaded) {
        state.uploaded = uploaded;
        state.lastActivity = Clock::now();
    }
    if (state.request->onBodyProgress) {
        long status = 0;
        curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
        // Keeps the bodies of redirects and error replies out of the progress: during a 302 or a
        // 404 the caller hears nothing.
        if (status >= 200 && status < 300) {
            try {
                state.request->onBodyProgress(downloaded, downloadTotal);
            } catch (...) {
                // Progress is only shown; nothing may unwind through libcurl.
            }
        }
    }
    // Zero lets the transfer go on; cancellation is handled by the loop in perform(), not here.
    return 0;
}

// The scheme the request may use: its own, or the URL's when it names none.
std::string allowedScheme(const Request& request) {
    return schemeOf(request.scheme.empty() ? request.url : request.scheme + "://");
}

long milliseconds(std::chrono::milliseconds value) {
    return static_cast<long>(value.count());
}

// Subscribes a wake-up of the poll to the current task's token for the transfer's lifetime.
class CancelWakeup {
public:
    CancelWakeup(CancellationToken* token, CURLM* multi) : token_(token) {
        if (token_ != nullptr) {
            // The callback may run on the thread that cancels. curl_multi_wakeup is made for use
            // from another thread and ends a running poll early; the loop then sees the cancelled
            // token.
            id_ = token_->subscribe([multi] { curl_multi_wakeup(multi); });
        }
    }
    ~CancelWakeup() {
        if (token_ != nullptr) {
            token_->unsubscribe(id_);
        }
    }
    CancelWakeup(const CancelWakeup&) = delete;
    CancelWakeup& operator=(const CancelWakeup&) = delete;

    bool cancelled() const noexcept { return token_ != nullptr && token_->isCancelled(); }

private:
    CancellationToken* token_;
    CancellationToken::SubscriptionId id_ = 0;
};

}  // namespace

std::string Result::failureText() const {
    if (transportError) {
        return *transportError;
    }
    if (!statusLine.empty()) {
        return statusLine;
    }
    return "HTTP status " + std::to_string(status);
}

void initialise() {
    // The static runs the set-up once per process and keeps its result, so after a failure each
    // later call throws the same error again.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(initialised));
    }
}

Result perform(const Request& request) {
    Result result;
    try {
        initialise();
    } catch (const std::exception& failure) {
        result.transportError = failure.what();
        return result;
    }

    // One scheme for the request and all its redirects: never from https down to http, and
    // never to the local disk or another protocol that an address in an answer might name.
    const std::string scheme = allowedScheme(request);
    if (scheme != "http" && scheme != "https") {
        result.transportError = "Unsupported scheme: " + request.url;
        return result;
    }

    // Declared before the handles, which use them until they are released.
    TransferState state;
    state.result = &result;
    state.request = &request;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::unique_ptr<curl_mime, MimeDeleter> mime;

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        result.transportError = "Cannot create an HTTP client";
        return result;
    }

    CURL* const handle = easy.get();
    state.handle = handle;
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // Replaces the default bundle file; the system's certificate folder stays in use.
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeout));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds(request.totalTimeout));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    if (request.keepCookies) {
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);

    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* const extended = curl_slist_append(headers.get(), line.c_str());
        if (extended != nullptr) {
            static_cast<void>(headers.release());
            headers.reset(extended);
        }
    };
    for (const Header& header : request.headers) {
        addHeader(headerLine(header));
    }

    if (request.method == Request::Method::Post) {
        // No "Expect: 100-continue" pause before larger bodies.
        addHeader("Expect:");
        if (!request.multipart.empty()) {
            mime.reset(curl_mime_init(handle));
            for (const MultipartPart& part : request.multipart) {
                curl_mimepart* const field = curl_mime_addpart(mime.get());
                curl_mime_name(field, part.name.c_str());
                curl_mime_data(field, part.data.data(), part.data.size());
                if (!part.contentType.empty()) {
                    curl_mime_type(field, part.contentType.c_str());
                }
                if (!part.fileName.empty()) {
                    curl_mime_filename(field, part.fileName.c_str());
                }
            }
            curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
        } else {
            if (!request.contentType.empty()) {
                addHeader("Content-Type: " + headerSafe(request.contentType));
            }
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        result.transportError = "Cannot start the HTTP request";
        return result;
    }
    // Declared after the handles, so the wake-up is unsubscribed before they are released.
    const CancelWakeup wakeup(CancellationToken::current(), multi.get());

    bool connected = false;
    bool done = false;
    CURLcode outcome = CURLE_OK;
    while (!done) {
        if (wakeup.cancelled()) {
            result.cancelled = true;
            result.transportError = "Request cancelled";
            break;
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi.get(), &running);
        if (performed != CURLM_OK) {
            result.transportError = curl_multi_strerror(performed);
            break;
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                outcome = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            done = true;
            break;
        }
        const auto now = Clock::now();
        if (!connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectTime);
            if (connectTime > 0) {
                connected = true;
                state.lastActivity = now;
            }
        }
        // The read time-out: the reply must keep coming once the connection stands.
        auto wait = std::chrono::milliseconds(1000);
        if (connected) {
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - state.lastActivity);
            if (idle >= request.readTimeout) {
                result.transportError = "Read timed out after " +
                                        std::to_string(request.readTimeout.count()) +
                                        " milliseconds";
                break;
            }
            wait = std::min(wait, request.readTimeout - idle);
        }
        curl_multi_poll(multi.get(), nullptr, 0,
                        static_cast<int>(std::max<long long>(1, wait.count())), nullptr);
    }

    if (!state.bodyRefusal.empty()) {
        result.bodyRefused = true;
        result.transportError = state.bodyRefusal;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
        // Nothing of a refused body is kept.
        result.body = std::string();
    } else if (done && !result.transportError) {
        if (outcome != CURLE_OK) {
            result.transportError = errorBuffer[0] != '\0'
                                        ? std::string(errorBuffer)
                                        : std::string(curl_easy_strerror(outcome));
        } else {
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

}  // namespace library::http
