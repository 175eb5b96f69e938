/*
 * Registers endpoints so that every request first passes through the faults configured for its
 * path, and wraps plain functions into handlers that answer in JSON. A request goes through the
 * fault wrapper, then the JSON wrapper, then, for member endpoints, authentication, and only then
 * reaches the endpoint's own function. Some faults answer in place of the endpoint, while others
 * let it run and then change how its finished body is sent. Handlers registered through get and
 * post keep a pointer to their Routes object, so it must stay in place while the server answers
 * requests.
 */
#include "server/Routes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace reference_service {

namespace {

// Sends the first half of the answer after announcing all of it, then gives up: the connection
// closes mid-body, as when a service dies while answering.
void dropMidBody(httplib::Response& response) {
    // The provider is called after this function has returned, so it shares ownership of the body.
    // The old Content-Type is erased because setting the provider adds the header again.
    auto body = std::make_shared<std::string>(std::move(response.body));
    const auto type = response.get_header_value("Content-Type");
    response.body.clear();
    response.headers.erase("Content-Type");
    response.set_content_provider(body->size(), type,
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The first call sends half, for example 50 of 101 announced
                                      // bytes. The next call has a non-zero offset and returns
                                      // false, which makes the server abandon the answer. A body
                                      // of one byte is never sent at all.
                                      if (offset == 0 && body->size() > 1) {
                                          sink.write(body->data(), body->size() / 2);
                                          return true;
                                      }
                                      return false;
                                  });
}

// Sends the answer at `kilobytesPerSecond`, a tenth of a second's worth at a time, as over a
// slow line.
void limitBandwidth(httplib::Response& response, int kilobytesPerSecond) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    const auto type = response.get_header_value("Content-Type");
    response.body.clear();
    response.headers.erase("Content-Type");
    // 102 is about a tenth of 1024, so 50 kilobytes per second gives slices of 5100 bytes every
    // 100 ms. The minimum of 1 keeps the transfer moving.
    const auto slice = std::max<std::size_t>(1, static_cast<std::size_t>(kilobytesPerSecond) * 102);
    response.set_content_provider(
        body->size(), type, [body, slice](size_t offset, size_t length, httplib::DataSink& sink) {
            // The server calls again with a higher offset until the whole length is sent. The
            // pause comes before every slice, so even a tiny body takes at least 100 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write(body->data() + offset, std::min(slice, length));
        });
}

// The port and address of a socket end, as text and number; nothing for a socket of another kind.
std::optional<std::pair<std::string, int>> endpointOf(const sockaddr_storage& address) {
    // Large enough for the text of either address family. Ports arrive in network byte order and
    // are converted for comparison.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::pair<std::string, int>(text, ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return std::pair<std::string, int>(text, ntohs(v6.sin6_port));
    }
    return std::nullopt;
}

// Ends the request's connection at once, both ways: the client gets no byte of an answer, as
// from a service that went down. The server library keeps its sockets to itself, so the socket is
// found among the process's open files by its two ends.
void closeConnectionOf(const httplib::Request& request) {
    // If the directory cannot be opened the loop has nothing to visit, and the connection stays as
    // it is.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) {
            continue;
        }
        // Declared inside the loop because both calls overwrite the sizes, which must hold the
        // full capacity again for the next descriptor.
        sockaddr_storage peer{};
        sockaddr_storage local{};
        socklen_t peerSize = sizeof peer;
        socklen_t localSize = sizeof local;
        // Fails for ordinary files and for the listening socket, which has no peer, so only
        // connected sockets go on to the comparison.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
            continue;
        }
        const auto remote = endpointOf(peer);
        const auto own = endpointOf(local);
        // The client's address and port together with the local port single out the connection. It
        // is shut down but not closed, because the descriptor still belongs to the server library,
        // which closes it itself.
        if (remote && own && remote->second == request.remote_port &&
            remote->first == request.remote_addr && own->second == request.local_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace

void Routes::get(const std::string& pattern, Handler handler) {
    server_.Get(pattern, withFaults(std::move(handler)));
}

void Routes::post(const std::string& pattern, Handler handler) {
    server_.Post(pattern, withFaults(std::move(handler)));
}

// The order of the tests decides which fault wins when several are set. Latency comes first and
// combines with any of the others; the next four each end the request before the endpoint runs, so
// it has no effects.
Routes::Handler Routes::withFaults(Handler handler) const {
    return [this, handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
        // Looked up anew for each request, by the path actually asked for and not by the route's
        // pattern.
        const auto fault = faults_.forPath(request.path);
        if (fault.latency.count() > 0) {
            std::this_thread::sleep_for(fault.latency);
        }
        if (fault.closeAtOnce) {
            closeConnectionOf(request);
            return;
        }
        if (fault.authFailed) {
            sendJson(response, failureAnswer(AuthFailed));
            return;
        }
        if (fault.httpStatus) {
            response.status = *fault.httpStatus;
            response.set_content("Injected failure", "text/plain; charset=utf-8");
            return;
        }
        if (fault.notJson) {
            response.set_content(
                "<html><body><h1>Service temporarily unavailable</h1></body></html>",
                "text/html; charset=utf-8");
            return;
        }
        handler(request, response);
        // The endpoint has already done its work here, so whatever it changed stands even though
        // the client never gets the full answer. Dropping the body takes precedence over slowing
        // it down.
        if (fault.dropMidBody) {
            dropMidBody(response);
        } else if (fault.bandwidth > 0 && !response.body.empty()) {
            limitBandwidth(response, fault.bandwidth);
        }
    };
}

// The text of a refusal is meant for the client and is sent as it is. Other exceptions may carry
// internal details, so their text goes to the error log and the client gets a general message.
// Because they end here, the server's own exception handler does not see them.
Routes::Handler jsonEndpoint(std::function<Json(const httplib::Request&)> answer) {
    return
        [answer = std::move(answer)](const httplib::Request& request, httplib::Response& response) {
            try {
                sendJson(response, answer(request));
            } catch (const RequestRefused& refused) {
                sendJson(response, failureAnswer(refused.what()));
            } catch (const std::exception& error) {
                std::cerr << "reference-service: " << request.path << " failed: " << error.what()
                          << '\n';
                sendJson(response, failureAnswer("Terjadi kesalahan pada server"));
            }
        };
}

// The answer function runs only with an authenticated member; otherwise the client gets the same
// AuthFailed answer that the fault wrapper can inject.
Routes::Handler memberEndpoint(MemberStore members,
                               std::function<Json(const httplib::Request&, const Member&)> answer) {
    return jsonEndpoint([members, answer = std::move(answer)](const httplib::Request& request) {
        // Captured values are const inside this lambda, so each request authenticates through a
        // copy of its own.
        auto store = members;
        const auto member = store.authenticate(ServiceHeaders::of(request));
        if (!member) {
            return failureAnswer(AuthFailed);
        }
        return answer(request, *member);
    });
}

}  // namespace reference_service
