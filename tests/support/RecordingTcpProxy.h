#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/ConnectionThreads.h"
#include "tests/support/LoopbackHttpServer.h"

namespace library::testing {

// The HTTP/1.1 requests in the bytes a client sent on one connection, in order. Bodies are read by
// Content-Length or, when chunked, decoded. `rest` receives what no whole request accounts for.
std::vector<RawRequest> splitRequests(std::string_view stream, std::string* rest = nullptr);

// A loopback TCP proxy (127.0.0.1, a free port) in front of a server on another loopback port: it
// passes the bytes through unchanged both ways and records what the clients sent, exactly as they
// sent it, connection by connection.
class RecordingTcpProxy {
public:
    explicit RecordingTcpProxy(int upstreamPort);
    ~RecordingTcpProxy();
    RecordingTcpProxy(const RecordingTcpProxy&) = delete;
    RecordingTcpProxy& operator=(const RecordingTcpProxy&) = delete;

    int port() const noexcept { return port_; }
    std::string baseUrl() const;

    // The bytes each connection sent, in the order the connections were accepted.
    std::vector<std::string> streams() const;
    // Every request of every connection, in that order.
    std::vector<RawRequest> requests() const;

private:
    void acceptLoop();
    void pump(int client, std::size_t stream);

    const int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> streams_;
    ConnectionThreads workers_;
    std::thread acceptor_;
};

}  // namespace library::testing
