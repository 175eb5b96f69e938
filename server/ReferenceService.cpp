#include "server/ReferenceService.h"

#include <iostream>
#include <mutex>
#include <stdexcept>

#include "server/Artwork.h"
#include "server/CatalogueFiles.h"

namespace reference_service {

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
// Room for two photos of a registration; anything larger is refused before it is read.
constexpr std::size_t LargestRequest = 16 * 1024 * 1024;

std::unique_ptr<httplib::Server> makeServer(const ServerOptions& options) {
    if (!options.certificate) {
        return std::make_unique<httplib::Server>();
    }
    auto server = std::make_unique<httplib::SSLServer>(options.certificate->string().c_str(),
                                                       options.privateKey->string().c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot use certificate " + options.certificate->string() +
                                 " with key " + options.privateKey->string());
    }
    return server;
}

Database openDatabase(const ServerOptions& options) {
    const auto file = options.databaseFile();
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    return Database(file);
}

}  // namespace

ReferenceService::ReferenceService(const ServerOptions& options)
    : options_(options),
      database_(openDatabase(options)),
      server_(makeServer(options)),
      context_{options, database_, ServiceFolders(options.dataDir),
               options.certificate.has_value()},
      routes_(*server_, options.faults) {
    context_.folders.create();
    prepareDatabase(database_, SeedContext{options.demo});
    ensureDemoArtwork(context_.folders);
    ensureCatalogueFiles(context_.folders, database_);

    server_->set_payload_max_length(LargestRequest);
    // Headers and body go out in separate writes; without this, Nagle holds the body back until
    // the client's delayed acknowledgement (about 40 ms a request on keep-alive connections).
    server_->set_tcp_nodelay(true);
    installErrorAnswers();
    if (!options.quiet) {
        installLogger();
    }
    addStartupEndpoints(routes_, context_);
    addAccountEndpoints(routes_, context_);
    addRegionEndpoints(routes_, context_);
    addRegistrationEndpoint(routes_, context_);
    addPasswordResetEndpoint(routes_, context_);
    addPictureEndpoints(routes_, context_);
    addCatalogueEndpoints(routes_, context_);
    addLoanEndpoints(routes_, context_);
}

int ReferenceService::bind() {
    const int port =
        options_.port == 0
            ? server_->bind_to_any_port(LoopbackAddress)
            : (server_->bind_to_port(LoopbackAddress, options_.port) ? options_.port : -1);
    if (port < 0) {
        throw std::runtime_error("cannot listen on " + std::string(LoopbackAddress) + ":" +
                                 std::to_string(options_.port));
    }
    context_.port = port;
    return port;
}

bool ReferenceService::run() {
    return server_->listen_after_bind();
}

void ReferenceService::stop() {
    server_->stop();
}

void ReferenceService::installErrorAnswers() {
    // Failures met before any endpoint runs (an unknown path, a body that cannot be read) still
    // get the service's JSON envelope. A body that cannot be parsed is the sender's fault, answered
    // like every other refusal: code "500" with a clear msg.
    using Outcome = httplib::Server::HandlerResponse;
    const httplib::Server::HandlerWithResponse answerError = [](const httplib::Request& request,
                                                                httplib::Response& response) {
        if (!response.body.empty()) {
            return Outcome::Unhandled;  // an endpoint already answered
        }
        if (response.status == 404) {
            sendJson(response, Json{{"code", "404"}, {"msg", "Alamat tidak dikenal"}});
        } else if (response.status == 400) {
            response.status = 200;
            sendJson(response, failureAnswer(request.is_multipart_form_data()
                                                 ? "Permintaan tidak valid: isi multipart rusak"
                                                 : "Permintaan tidak valid: isi tidak terbaca"));
        } else if (response.status == 413) {
            sendJson(response, failureAnswer("Permintaan terlalu besar"));
        } else {
            sendJson(response, failureAnswer("Permintaan ditolak"));
        }
        return Outcome::Handled;
    };
    server_->set_error_handler(answerError);
    server_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                std::cerr << "reference-service: " << request.path << " failed: " << failure.what()
                          << '\n';
            } catch (...) {
                std::cerr << "reference-service: " << request.path << " failed\n";
            }
            response.status = 500;
            sendJson(response, failureAnswer("Terjadi kesalahan pada server"));
        });
}

void ReferenceService::installLogger() {
    // Method, path and status only: bodies carry passwords, headers carry tokens.
    server_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        static std::mutex mutex;
        const std::lock_guard guard(mutex);
        std::cerr << request.method << ' ' << request.path << ' ' << response.status << '\n';
    });
}

}  // namespace reference_service
