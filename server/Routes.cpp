#include "server/Routes.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace reference_service {

namespace {

// Sends the first half of the answer after announcing all of it, then gives up: the connection
// closes mid-body, as when a service dies while answering.
void dropMidBody(httplib::Response& response) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    const auto type = response.get_header_value("Content-Type");
    response.body.clear();
    response.headers.erase("Content-Type");
    response.set_content_provider(body->size(), type,
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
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
    const auto slice = std::max<std::size_t>(1, static_cast<std::size_t>(kilobytesPerSecond) * 102);
    response.set_content_provider(
        body->size(), type, [body, slice](size_t offset, size_t length, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write(body->data() + offset, std::min(slice, length));
        });
}

}  // namespace

void Routes::get(const std::string& pattern, Handler handler) {
    server_.Get(pattern, withFaults(std::move(handler)));
}

void Routes::post(const std::string& pattern, Handler handler) {
    server_.Post(pattern, withFaults(std::move(handler)));
}

Routes::Handler Routes::withFaults(Handler handler) const {
    return [this, handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
        const auto fault = faults_.forPath(request.path);
        if (fault.latency.count() > 0) {
            std::this_thread::sleep_for(fault.latency);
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
        if (fault.dropMidBody) {
            dropMidBody(response);
        } else if (fault.bandwidth > 0 && !response.body.empty()) {
            limitBandwidth(response, fault.bandwidth);
        }
    };
}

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

Routes::Handler memberEndpoint(MemberStore members,
                               std::function<Json(const httplib::Request&, const Member&)> answer) {
    return jsonEndpoint([members, answer = std::move(answer)](const httplib::Request& request) {
        auto store = members;
        const auto member = store.authenticate(ServiceHeaders::of(request));
        if (!member) {
            return failureAnswer(AuthFailed);
        }
        return answer(request, *member);
    });
}

}  // namespace reference_service
