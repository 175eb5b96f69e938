/*
 * Relays loopback connections to another loopback port, keeps a copy of what each client sent, and
 * parses those bytes into HTTP requests on demand. One acceptor thread gives a new connection its
 * own slot in `streams_` and a worker that runs `pump`. The acceptor, the pumps and the readers
 * share `streams_` under `mutex_`. `requests` works on a snapshot, so parsing holds up no traffic.
 * Shutdown goes from the flag to the acceptor, then the workers, then the listening socket.
 */
#include "tests/support/RecordingTcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <stdexcept>

#include "tests/support/LoopbackListener.h"

namespace library::testing {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// `send` may take just part of the data, so the loop drops what went out and sends the remainder:
// if 4 of 10 bytes go, the next call offers 6. MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE.
bool sendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives -1 both when no socket can be made and when the connection is refused; otherwise the
// caller owns the descriptor and must close it.
int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The value is lower-cased first, so "Chunked" counts too; a missing header becomes empty text and
// gives false.
bool isChunked(const RawRequest& request) {
    std::string coding = request.header("Transfer-Encoding").value_or("");
    std::ranges::transform(coding, coding.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return coding.find("chunked") != std::string::npos;
}

// Decodes a chunked body starting at `at`; the position after it, or npos while incomplete.
std::size_t readChunks(std::string_view stream, std::size_t at, std::string& body) {
    // For "5\r\nhello\r\n0\r\n\r\n" from 0, the first size line ends at 1, the data starts at 3
    // and `at` moves to 10. The zero chunk then ends the body and the result is 15.
    for (;;) {
        const std::size_t sizeEnd = stream.find(kLineEnd, at);
        if (sizeEnd == std::string_view::npos) {
            return std::string_view::npos;
        }
        // Parsing stops at the first character that is not a hex digit, so a chunk extension after
        // the size is ignored.
        const std::size_t size =
            std::stoul(std::string(stream.substr(at, sizeEnd - at)), nullptr, 16);
        at = sizeEnd + kLineEnd.size();
        if (size == 0) {
            // The search starts two bytes back, at the size line's own line end, because without
            // trailers that line end is the first half of the blank line.
            const std::size_t trailerEnd = stream.find("\r\n\r\n", at - kLineEnd.size());
            return trailerEnd == std::string_view::npos ? trailerEnd : trailerEnd + 4;
        }
        // The chunk counts only once its closing line end is there too. `body` may already hold
        // earlier chunks by then; the caller drops that request.
        if (stream.size() < at + size + kLineEnd.size()) {
            return std::string_view::npos;
        }
        body.append(stream.substr(at, size));
        at += size + kLineEnd.size();
    }
}

}  // namespace

// `at` moves only past whole requests, so on any early exit it still marks the start of the
// unfinished one, and `rest` begins there.
std::vector<RawRequest> splitRequests(std::string_view stream, std::string* rest) {
    std::vector<RawRequest> requests;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t headEnd = stream.find("\r\n\r\n", at);
        if (headEnd == std::string_view::npos) {
            break;
        }
        RawRequest request;
        std::string_view head = stream.substr(at, headEnd - at);
        bool first = true;
        while (!head.empty()) {
            // The head excludes its blank line, so its last line has no line end: npos then takes
            // the whole remainder and ends the loop.
            const std::size_t end = head.find(kLineEnd);
            (first ? request.requestLine : request.headerLines.emplace_back()) =
                std::string(head.substr(0, end));
            first = false;
            head.remove_prefix(end == std::string_view::npos ? head.size() : end + kLineEnd.size());
        }
        std::size_t next = headEnd + 4;
        // Chunked coding is tested first and so wins over a Content-Length, as HTTP/1.1 has it.
        // With neither, the request ends at its blank line.
        if (isChunked(request)) {
            next = readChunks(stream, next, request.body);
        } else if (const auto length = request.header("Content-Length")) {
            const std::size_t size = std::stoul(*length);
            next = stream.size() < next + size ? std::string_view::npos : next + size;
            if (next != std::string_view::npos) {
                request.body = std::string(stream.substr(headEnd + 4, size));
            }
        }
        if (next == std::string_view::npos) {
            break;
        }
        requests.push_back(std::move(request));
        at = next;
    }
    if (rest != nullptr) {
        *rest = std::string(stream.substr(at));
    }
    return requests;
}

// Ignoring SIGPIPE applies to the whole process and outlasts the proxy. The thread starts last
// because it reads `listener_`.
RecordingTcpProxy::RecordingTcpProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
    std::signal(SIGPIPE, SIG_IGN);
    listener_ = listenOnLoopback(port_);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first since it is what starts workers; after that no new one can appear.
// Both loops wake at least every 50 ms when idle and see the flag.
RecordingTcpProxy::~RecordingTcpProxy() {
    stopping_ = true;
    acceptor_.join();
    workers_.joinAll();
    ::close(listener_);
}

std::string RecordingTcpProxy::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RecordingTcpProxy::streams() const {
    const std::lock_guard lock(mutex_);
    return streams_;
}

// Connections are split separately, so an unfinished request at the end of one is left out and
// never runs into the next.
std::vector<RawRequest> RecordingTcpProxy::requests() const {
    std::vector<RawRequest> all;
    for (const std::string& stream : streams()) {
        for (RawRequest& request : splitRequests(stream)) {
            all.push_back(std::move(request));
        }
    }
    return all;
}

void RecordingTcpProxy::acceptLoop() {
    while (!stopping_) {
        workers_.reapFinished();
        pollfd waiting{listener_, POLLIN, 0};
        // The timeout bounds how long a stop or the reaping of finished workers waits; a failed
        // poll is treated like a quiet one.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // The worker gets an index, not a reference, because a later `emplace_back` may move the
        // strings. Slots are never removed, so the index stays valid.
        const std::lock_guard lock(mutex_);
        streams_.emplace_back();
        const std::size_t stream = streams_.size() - 1;
        workers_.start([this, client, stream] { pump(client, stream); });
    }
}

// Both directions on one thread: whatever arrives on one side goes out on the other until either
// side closes or the proxy stops.
void RecordingTcpProxy::pump(int client, std::size_t stream) {
    // If the upstream cannot be reached, the loop is skipped and the client closed; its slot
    // remains as an empty stream.
    const int upstream = connectTo(upstreamPort_);
    std::array<pollfd, 2> sides{pollfd{client, POLLIN, 0}, pollfd{upstream, POLLIN, 0}};
    std::array<char, 65536> buffer{};
    bool open = upstream >= 0;
    while (open && !stopping_) {
        if (::poll(sides.data(), sides.size(), 50) <= 0) {
            continue;
        }
        for (std::size_t side = 0; open && side < sides.size(); ++side) {
            // Hang-ups and errors also set `revents`; the `recv` below then reports them as the
            // end.
            if (sides[side].revents == 0) {
                continue;
            }
            const ssize_t n = ::recv(sides[side].fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                open = false;
                break;
            }
            const std::string_view data(buffer.data(), static_cast<std::size_t>(n));
            if (side == 0) {
                // Recording comes before forwarding, so by the time the upstream can answer a
                // request its bytes are already in `streams()`.
                const std::lock_guard lock(mutex_);
                streams_[stream].append(data);
            }
            open = sendAll(sides[1 - side].fd, data);
        }
    }
    ::close(client);
    if (upstream >= 0) {
        ::close(upstream);
    }
}

}  // namespace library::testing
