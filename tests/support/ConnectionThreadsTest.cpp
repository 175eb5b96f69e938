// The loopback server and the recording proxy under a long run of connections: each keeps a
// thread per open connection only, so a test of hours never runs out of thread stacks.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingTcpProxy.h"

namespace library::testing {
namespace {

constexpr int kConnections = 2000;
// A thread whose stack is kept takes two mappings (the stack and its guard page), so the old
// behaviour grows by thousands here; the allocator's own arenas and caches stay far below this.
constexpr std::size_t kMappingSlack = 200;

std::size_t mappings() {
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);) {
        ++lines;
    }
    return lines;
}

// Sends the request on a new connection and reads until the other side closes it.
std::string roundTrip(int port, std::string_view request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string answer;
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        std::array<char, 4096> buffer{};
        for (ssize_t n = 0; (n = ::recv(socket, buffer.data(), buffer.size(), 0)) > 0;) {
            answer.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    if (socket >= 0) {
        ::close(socket);
    }
    return answer;
}

std::string requestNumber(int i) {
    return "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Runs the connections one after another against `port`; the growth of the process's mappings.
std::size_t mappingGrowthOver(int port) {
    // The first connections settle the allocator's arenas and the stack cache.
    for (int i = 0; i < 10; ++i) {
        roundTrip(port, requestNumber(i));
    }
    const std::size_t before = mappings();
    for (int i = 10; i < kConnections; ++i) {
        const std::string answer = roundTrip(port, requestNumber(i));
        if (answer.rfind("HTTP/1.1 200 OK\r\n", 0) != 0) {
            ADD_FAILURE() << "connection " << i << " was answered: " << answer;
            break;
        }
    }
    const std::size_t after = mappings();
    return after > before ? after - before : 0;
}

TEST(ConnectionThreads, TheServerKeepsNoThreadOfAnEndedConnection) {
    LoopbackHttpServer server;
    EXPECT_LT(mappingGrowthOver(server.port()), kMappingSlack);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size_t{kConnections});
    EXPECT_EQ(requests.back().target(), "/" + std::to_string(kConnections - 1));
}

TEST(ConnectionThreads, TheProxyKeepsNoThreadOfAnEndedConnection) {
    LoopbackHttpServer server;
    RecordingTcpProxy proxy(server.port());
    EXPECT_LT(mappingGrowthOver(proxy.port()), kMappingSlack);
    const auto streams = proxy.streams();
    ASSERT_EQ(streams.size(), std::size_t{kConnections});
    for (int i = 0; i < kConnections; ++i) {
        ASSERT_EQ(streams[static_cast<std::size_t>(i)], requestNumber(i)) << "connection " << i;
    }
}

}  // namespace
}  // namespace library::testing
