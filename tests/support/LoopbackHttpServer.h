#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ConnectionThreads.h"

namespace library::testing {

// One request exactly as it arrived on the wire.
struct RawRequest {
    std::string requestLine;
    // Header lines in their order, without the line ends.
    std::vector<std::string> headerLines;
    std::string body;

    std::string method() const;
    std::string target() const;
    // The names of the header lines, in order.
    std::vector<std::string> headerNames() const;
    // The value of the first header of that name (any letter case), without surrounding blanks.
    std::optional<std::string> header(std::string_view name) const;
};

// What the server answers to one request.
struct ScriptedReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body = R"({"code":"200","msg":"OK"})";
    // Wait before anything is sent.
    std::chrono::milliseconds delay{0};
    // Sends the body one byte at a time with this pause between bytes.
    std::chrono::milliseconds trickle{0};
    // Never answers; the connection stays open until the server stops.
    bool stall = false;
    // Leaves out Content-Length: the body ends where the connection closes.
    bool withoutLength = false;
    // Sends the first `pauseAt` bytes of the body, then runs `paused` (on the server's thread)
    // and sends the rest once it has returned.
    std::size_t pauseAt = 0;
    std::function<void()> paused{};
    // Sends the body as the first chunk of a chunked reply (no Content-Length of its own), then
    // this filler again and again until the client goes away. Past kEndlessCap bytes the reply
    // ends, so a client that never lets go still ends its test.
    std::string endless{};
};

inline constexpr std::size_t kEndlessCap = std::size_t{160} << 20;

struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

// A loopback HTTP/1.1 server (127.0.0.1, a free port) for one test: records every request and
// answers what the test scripts, one request per connection. With a TLS identity it speaks HTTPS.
class LoopbackHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RawRequest&)>;

    explicit LoopbackHttpServer(std::optional<TlsIdentity> tls = std::nullopt);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Answers every request with this reply, or with what the handler returns.
    void reply(ScriptedReply reply);
    void setHandler(Handler handler);

    int port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" or "https://...".
    std::string baseUrl() const;

    std::vector<RawRequest> requests() const;
    // The bytes of reply bodies written to the clients so far, over all requests.
    std::size_t bodyBytesSent() const noexcept { return bodyBytesSent_.load(); }
    // Waits until at least this many requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Connection;
    void acceptLoop();
    void serve(int socket);
    bool waitOrStop(std::chrono::milliseconds pause);

    std::shared_ptr<void> tlsContext_;
    int listener_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Handler handler_;
    std::atomic<std::size_t> bodyBytesSent_ = 0;
    std::vector<RawRequest> requests_;
    std::vector<int> openSockets_;
    ConnectionThreads workers_;
    std::thread acceptor_;
};

// A CA and a server certificate for 127.0.0.1 signed by it, plus a second CA that signed nothing,
// generated once per test process with the openssl command.
struct TestCertificates {
    std::string caFile;
    std::string otherCaFile;
    TlsIdentity server;
};
const TestCertificates& testCertificates();

}  // namespace library::testing
