// Raw request bytes as the reference service receives them: read by its HTTP library (request
// line, headers, form or multipart body) and handed to the service's own form fields, service
// headers, origin and UTF-8 checks, as its endpoints use them. The body alone is also read as
// a form.
#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "server/Answers.h"
#include "server/RequestParts.h"

namespace {

using namespace reference_service;

// The request bytes as a connection that has sent them all; the answer is dropped.
class BytesStream final : public httplib::Stream {
public:
    explicit BytesStream(std::string_view bytes) : bytes_(bytes) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const auto count = std::min(size, bytes_.size());
        std::memcpy(ptr, bytes_.data(), count);
        bytes_.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8765;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string_view bytes_;
};

void readForm(const FormFields& form) {
    for (const char* name : {"user", "pass", "uuid", "keyword", "page", "id_konten"}) {
        (void)form.has(name);
        (void)form.value(name);
        try {
            (void)form.number(name, 1, 1000);
        } catch (const RequestRefused&) {
        }
    }
}

void handle(const httplib::Request& request) {
    (void)ServiceHeaders::of(request);
    (void)originOf(request, false, 8765);
    if (request.is_multipart_form_data()) {
        for (const auto& [name, part] : request.files) {
            (void)isValidUtf8(part.content);
            (void)isValidUtf8(part.filename);
        }
        if (request.has_file("data")) {
            (void)Json::parse(request.get_file_value("data").content, nullptr, false);
        }
        return;
    }
    try {
        readForm(FormFields::of(request));
    } catch (const RequestRefused&) {
    }
}

// The library's request reading, reached as its own connection loop reaches it.
class RequestReader final : public httplib::Server {
public:
    RequestReader() {
        Post("/api/wl/(.*)",
             [](const httplib::Request& request, httplib::Response&) { handle(request); });
    }
    void read(std::string_view bytes) {
        BytesStream stream(bytes);
        bool closed = false;
        (void)process_request(stream, true, closed, nullptr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static RequestReader reader;
    reader.read(bytes);
    try {
        readForm(FormFields::parse(bytes));
    } catch (const RequestRefused&) {
    }
    return 0;
}
