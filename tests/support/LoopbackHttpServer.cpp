/*
 * Serves scripted HTTP replies on the loopback interface, each connection on a thread of its own.
 * The accepting thread polls the listener and hands each socket to serve(), which wraps it in a
 * Channel, reads one request, records it, asks the handler for a reply and writes that in the mode
 * the reply selects. One mutex guards the handler, the recorded requests, the open sockets and the
 * stop flag; one condition variable announces both new requests and the stop. The end of the file
 * generates the certificates for TLS tests with the openssl command.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackListener.h"

namespace library::testing {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes from 0x80 up.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Reads and writes one connection, plain or TLS.
class Channel {
public:
    // With a context the TLS handshake runs right here and blocks the calling worker; if it fails,
    // ready() stays false. The channel only borrows the socket: serve() closes it.
    Channel(int socket, SSL_CTX* context) : socket_(socket) {
        if (context != nullptr) {
            ssl_ = SSL_new(context);
            SSL_set_fd(ssl_, socket);
            handshaken_ = SSL_accept(ssl_) == 1;
        }
    }
    ~Channel() {
        if (ssl_ != nullptr) {
            // OpenSSL allows the closing alert only on a connection whose handshake has completed.
            if (handshaken_) {
                SSL_shutdown(ssl_);
            }
            SSL_free(ssl_);
        }
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool ready() const noexcept { return ssl_ == nullptr || handshaken_; }

    // Bytes read, 0 at the end of the stream or on failure.
    std::size_t read(char* buffer, std::size_t size) {
        if (ssl_ != nullptr) {
            const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        const ssize_t n = ::recv(socket_, buffer, size, 0);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    bool write(std::string_view data) {
        // send may take only part of the data, so the loop goes on with the rest. Empty data
        // returns true without touching the connection.
        while (!data.empty()) {
            std::size_t sent = 0;
            if (ssl_ != nullptr) {
                const int n = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
                if (n <= 0) {
                    return false;
                }
                sent = static_cast<std::size_t>(n);
            } else {
                const ssize_t n = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    return false;
                }
                sent = static_cast<std::size_t>(n);
            }
            data.remove_prefix(sent);
        }
        return true;
    }

private:
    int socket_;
    SSL* ssl_ = nullptr;
    bool handshaken_ = false;
};

std::optional<RawRequest> readRequest(Channel& channel) {
    std::string data;
    char buffer[16384];
    std::size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const std::size_t n = channel.read(buffer, sizeof buffer);
        // End of stream before the blank line drops the request. The size test looks at what
        // earlier reads gathered, so a head can reach 1 MiB plus one buffer.
        if (n == 0 || data.size() > (1u << 20)) {
            return std::nullopt;
        }
        data.append(buffer, n);
    }
    RawRequest request;
    // A view into `data`, which must not change until the loop has copied the lines out.
    std::string_view head(data.data(), headerEnd);
    bool first = true;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        (first ? request.requestLine : request.headerLines.emplace_back()) = std::string(line);
        first = false;
        // Steps over the line and its two end bytes. For "GET /a HTTP/1.1\r\nHost: x" the first
        // round cuts 15 characters and removes 17; the second finds no line end, takes "Host: x"
        // whole and empties the view.
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    }
    std::size_t length = 0;
    if (const auto value = request.header("Content-Length")) {
        length = std::stoul(*value);
    }
    // The last read may already have brought part of the body. With a Content-Length of 10 and 4
    // bytes here, the loop below waits for the other 6; without the header the length is 0 and
    // nothing more is read.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        const std::size_t n = channel.read(buffer, sizeof buffer);
        if (n == 0) {
            return std::nullopt;
        }
        request.body.append(buffer, n);
    }
    return request;
}

std::string chunkOf(std::string_view data) {
    std::ostringstream size;
    // The size is hexadecimal and leaves out the line ends: 26 bytes of data give "1a".
    size << std::hex << data.size();
    return size.str() + "\r\n" + std::string(data) + "\r\n";
}

// The body, then the filler until the client goes away or the cap is reached.
void streamEndlessly(Channel& channel, const ScriptedReply& reply,
                     std::atomic<std::size_t>& bodyBytesSent) {
    const std::string filler = chunkOf(reply.endless);
    // An empty body must not become a chunk: chunkOf("") is "0\r\n\r\n", the mark that ends a
    // chunked reply.
    bool open = reply.body.empty() || channel.write(chunkOf(reply.body));
    std::size_t sent = reply.body.size();
    bodyBytesSent += sent;
    // Counts payload without the chunk framing. The cap is tested before each filler, so the total
    // can pass it by less than one filler; with no body and a filler of 64 KiB, 2560 chunks reach
    // the 160 MiB.
    while (open && sent < kEndlessCap) {
        open = channel.write(filler);
        if (open) {
            bodyBytesSent += reply.endless.size();
            sent += reply.endless.size();
        }
    }
    if (open) {
        channel.write("0\r\n\r\n");
    }
}

}  // namespace

std::string RawRequest::method() const {
    return requestLine.substr(0, requestLine.find(' '));
}

std::string RawRequest::target() const {
    // Takes what lies between the first and the last space: in "GET /a?b=1 HTTP/1.1" these are at
    // 3 and 10, which gives the 6 characters "/a?b=1". A target that itself contains spaces comes
    // back whole.
    const std::size_t start = requestLine.find(' ') + 1;
    return requestLine.substr(start, requestLine.rfind(' ') - start);
}

std::vector<std::string> RawRequest::headerNames() const {
    std::vector<std::string> names;
    for (const std::string& line : headerLines) {
        names.push_back(line.substr(0, line.find(':')));
    }
    return names;
}

std::optional<std::string> RawRequest::header(std::string_view name) const {
    const std::string wanted = lowered(name);
    for (const std::string& line : headerLines) {
        const std::size_t colon = line.find(':');
        // A line without a colon is passed over. A header with nothing after its colon yields an
        // empty string, not nullopt.
        if (colon != std::string::npos && lowered(line.substr(0, colon)) == wanted) {
            return trimmed(std::string_view(line).substr(colon + 1));
        }
    }
    return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer(std::optional<TlsIdentity> tls) {
    // Channel's plain writes suppress the signal with a flag, but SSL_write has none to pass;
    // without this, writing to a client that has gone could end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
        // Owned before the files are loaded, so the throw below still frees the context although
        // the destructor does not run then.
        tlsContext_.reset(context, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
        if (SSL_CTX_use_certificate_chain_file(context, tls->certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("cannot load the test server's certificate");
        }
    }
    listener_ = listenOnLoopback(port_);
    // Started last, because the loop uses the listener and the members straight away.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // Setting the flag and shutting the sockets down under one lock leaves no gap:
        // acceptLoop() tests the flag under the same lock before it registers a socket.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes every worker blocked in a read.
        for (const int socket : openSockets_) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    changed_.notify_all();
    // The acceptor goes first, since it alone starts workers; the listener is closed only when
    // nobody polls it any more. A handler or `paused` callback still running is waited for, so it
    // has to return by itself.
    acceptor_.join();
    workers_.joinAll();
    ::close(listener_);
}

void LoopbackHttpServer::reply(ScriptedReply reply) {
    setHandler([reply = std::move(reply)](const RawRequest&) { return reply; });
}

void LoopbackHttpServer::setHandler(Handler handler) {
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::string LoopbackHttpServer::baseUrl() const {
    return std::string(tlsContext_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RawRequest> LoopbackHttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // A request counts once it has been read, possibly before its reply is sent. False means the
    // time ran out first.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool LoopbackHttpServer::waitOrStop(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // True when the whole pause has passed, false as soon as the server stops; a pause of zero
    // just tests the flag.
    return !changed_.wait_for(lock, pause, [this] { return stopping_; });
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        workers_.reapFinished();
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms limit lets the loop see the stop flag and join finished workers even when no
        // client connects.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        // Held until the worker has started, so the socket is listed before serve() can remove it.
        // The flag is tested again because the stop may have come during poll or accept.
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(socket);
            return;
        }
        openSockets_.push_back(socket);
        workers_.start([this, socket] { serve(socket); });
    }
}

void LoopbackHttpServer::serve(int socket) {
    {
        // The inner block ends the channel before the socket is closed below, so the TLS closing
        // alert still has a connection to go out on.
        Channel channel(socket, static_cast<SSL_CTX*>(tlsContext_.get()));
        std::optional<RawRequest> request;
        if (channel.ready()) {
            request = readRequest(channel);
        }
        if (request) {
            Handler handler;
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(*request);
                // Copied so that it runs without the lock: a handler may call requests() or
                // setHandler(), and a slow one does not hold up other connections. Recording comes
                // first, so a client that has its answer finds its request in requests().
                handler = handler_;
            }
            changed_.notify_all();
            const ScriptedReply reply = handler ? handler(*request) : ScriptedReply{};
            bool open = !reply.stall || waitOrStop(std::chrono::hours(1));
            open = open && waitOrStop(reply.delay);
            if (open) {
                // Each part up to Connection brings the line end of the one before it. The default
                // reply gives "HTTP/1.1 200 OK", "Content-Length: 25" and "Connection: close". The
                // length is that of the full body in the trickled and paused modes too, so the
                // client keeps waiting for the rest.
                std::string head = "HTTP/1.1 " + std::to_string(reply.status);
                if (!reply.reason.empty()) {
                    head += " " + reply.reason;
                }
                if (!reply.endless.empty()) {
                    head += "\r\nTransfer-Encoding: chunked";
                } else if (!reply.withoutLength) {
                    head += "\r\nContent-Length: " + std::to_string(reply.body.size());
                }
                head += "\r\nConnection: close\r\n";
                for (const auto& [name, value] : reply.headers) {
                    head += name + ": " + value + "\r\n";
                }
                head += "\r\n";
                open = channel.write(head);
                if (open && !reply.endless.empty()) {
                    streamEndlessly(channel, reply, bodyBytesSent_);
                } else if (reply.trickle.count() > 0) {
                    for (std::size_t i = 0; open && i < reply.body.size(); ++i) {
                        open = waitOrStop(reply.trickle) &&
                               channel.write(std::string_view(reply.body).substr(i, 1));
                    }
                } else if (open && reply.paused) {
                    const std::string_view body(reply.body);
                    // A pauseAt beyond the end is cut to the body's size: 100 with a body of 25
                    // bytes sends all 25, runs the callback and then has nothing left to write.
                    const std::size_t first = std::min(reply.pauseAt, body.size());
                    if (channel.write(body.substr(0, first))) {
                        reply.paused();
                        channel.write(body.substr(first));
                    }
                } else if (open && channel.write(reply.body)) {
                    bodyBytesSent_ += reply.body.size();
                }
            }
        }
    }
    // Removing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has been closed and given to something else.
    const std::lock_guard lock(mutex_);
    std::erase(openSockets_, socket);
    ::close(socket);
}

const TestCertificates& testCertificates() {
    // A static local is initialised once even when threads race for it; if the generation throws,
    // the next call tries again.
    static const TestCertificates certificates = [] {
        const std::filesystem::path folder = IsolatedEnvironment::current().root() / "pki";
        std::filesystem::create_directories(folder);
        const std::string f = folder.string();
        // The -nodes option leaves the keys unencrypted, so the server loads them without a
        // passphrase.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The && chain stops at the first failing command and passes its status on, while the
        // output of them all goes to openssl.log in the folder. The extension file names the IP
        // address and localhost because clients match the host against subjectAltName.
        const std::string commands =
            "cd '" + f + "' && (" + "openssl req -x509" + ec +
            " -keyout ca.key -out ca.crt -days 2 -subj /CN=TestCA" + " && openssl req -x509" + ec +
            " -keyout other.key -out other.crt -days 2 -subj /CN=OtherCA" + " && openssl req" + ec +
            " -keyout server.key -out server.csr -subj /CN=127.0.0.1" +
            " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > server.ext" +
            " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial" +
            " -out server.crt -days 2 -extfile server.ext) > openssl.log 2>&1";
        if (std::system(commands.c_str()) != 0) {
            throw std::runtime_error("openssl could not generate the test certificates");
        }
        return TestCertificates{
            (folder / "ca.crt").string(), (folder / "other.crt").string(),
            TlsIdentity{(folder / "server.crt").string(), (folder / "server.key").string()}};
    }();
    return certificates;
}

}  // namespace library::testing
