// The reference service with its full demo library under 8 concurrent clients, each on a
// keep-alive connection of its own: book detail and sentence search, beside a bare cpp-httplib
// endpoint answering a detail-sized JSON text (the HTTP stack alone).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server/ReferenceService.h"
#include "server/ServerOptions.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Clients = 8;

// Runs the service in this process on a thread of its own and logs in once, so that the clients
// handed out share one session. The steps of the constructor depend on each other: the folder must
// exist before the options name a path in it, and the port must be known before the login connects
// to it.
class RunningService {
public:
    RunningService() : folder_(makeFolder()) {
        // Port 0 asks the system for a free port; the number the clients use is the one bind()
        // returns below.
        options_.port = 0;
        options_.dataDir = folder_ / "data";
        options_.demo = reference_service::DemoSize::Full;
        options_.quiet = true;
        service_ = std::make_unique<reference_service::ReferenceService>(options_);
        port_ = service_->bind();
        thread_ = std::thread([this] { service_->run(); });
        logIn();
    }
    // stop() has to come before join(), which waits for run() to return. The folder goes after the
    // thread has ended, and the error_code overload keeps a failed removal from throwing out of
    // the destructor.
    ~RunningService() {
        service_->stop();
        thread_.join();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The default headers carry the login, so the benchmarks can post without passing any.
    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_default_headers(headers_);
        return client;
    }

private:
    static std::filesystem::path makeFolder() {
        auto pattern = (std::filesystem::temp_directory_path() / "service-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, hence the mutable string
        // that is then returned as the path.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        return pattern;
    }

    void logIn() {
        httplib::Client client("127.0.0.1", port_);
        const httplib::Headers three = {{"CLIENTID", "517"}, {"OS", "WIN"}, {"UUID", "BENCH"}};
        const auto reply = client.Post(
            "/api/wl/executeLogin", three,
            httplib::Params{
                {"user", "demo@perpustakaan.example"}, {"pass", "Baca2026"}, {"uuid", "BENCH"}});
        // The result is false when no response arrived at all, so it is tested before the status
        // is read.
        if (!reply || reply->status != 200) {
            throw std::runtime_error("login failed");
        }
        const auto data = nlohmann::json::parse(reply->body).at("data");
        headers_ = three;
        headers_.emplace("KEY", data.at("token").get<std::string>());
        headers_.emplace("USERID", data.at("id_user").get<std::string>());
        headers_.emplace("USERLEVEL", data.at("level").get<std::string>());
    }

    std::filesystem::path folder_;
    reference_service::ServerOptions options_;
    std::unique_ptr<reference_service::ReferenceService> service_;
    std::thread thread_;
    int port_ = 0;
    httplib::Headers headers_;
};

RunningService& service() {
    // Built by the first call and then shared by all benchmark threads.
    static RunningService running;
    return running;
}

// The HTTP stack alone: one handler that sends a fixed answer of a detail's size.
class BareServer {
public:
    BareServer() {
        const auto body = std::string(R"({"code":"200","msg":"OK","data":{"text":")") +
                          std::string(1800, 'x') + "\"}}";
        // The body is captured by value because the handler outlives this constructor.
        server_.Post("/echo", [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/json");
        });
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BareServer() {
        server_.stop();
        thread_.join();
    }
    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        return client;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

BareServer& bareServer() {
    static BareServer server;
    return server;
}

// Runs `send` until the benchmark ends and reports the rate and the latency percentiles.
template <typename Send>
void measure(benchmark::State& state, Send send) {
    // Each benchmark thread runs measure() itself, so the samples and the failure count need no
    // lock.
    std::vector<double> latencies;
    latencies.reserve(4096);
    std::size_t failures = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The size before the push is the zero-based number of this request, from which the
        // callers pick their parameters.
        const auto reply = send(latencies.size());
        // The sample is taken before the body is searched, so that check stays out of the
        // latencies. Failed requests are sampled too.
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!reply || reply->status != 200 ||
            reply->body.find("\"code\":\"200\"") == std::string::npos) {
            ++failures;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample at the truncated position: with 10 sorted samples, 0.50 gives index 5 and
    // 0.99 gives 9, the last. The min keeps a quantile of 1.0 inside the vector.
    const auto at = [&](double quantile) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1,
                                        static_cast<std::size_t>(quantile * latencies.size()))];
    };
    state.SetItemsProcessed(state.iterations());
    // The percentiles are computed per thread and then averaged over the threads, not taken from
    // the pooled samples. The failure count has no such flag, so it is the sum over the threads.
    state.counters["p50_ms"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_ms"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
    state.counters["failed"] = benchmark::Counter(static_cast<double>(failures));
}

void BM_BareHttpEndpoint(benchmark::State& state) {
    auto client = bareServer().client();
    measure(state, [&](std::size_t) { return client.Post("/echo", "", "text/plain"); });
}

void BM_BookDetail(benchmark::State& state) {
    auto client = service().client();
    const int offset = state.thread_index() * 11;
    measure(state, [&](std::size_t i) {
        // Threads start 11 ids apart and wrap within 1 to 90: thread 7 starts at 78, reaches 90 at
        // i = 12 and goes on with 1.
        const auto id = std::to_string(1 + (offset + static_cast<int>(i)) % 90);
        return client.Post("/api/wl/detailKonten", httplib::Params{{"id_konten", id}});
    });
}

void BM_SentenceSearch(benchmark::State& state) {
    static constexpr std::array Keywords = {"gotong royong", "kearifan lokal", "sejarah bangsa",
                                            "tradisi lisan dari masa ke masa"};
    auto client = service().client();
    const auto first = static_cast<std::size_t>(state.thread_index());
    // Page and keyword advance together, and as 5 and 4 share no factor, a thread goes through all
    // 20 pairs before one repeats. Thread 5 at i = 3 asks for page 4 of keyword 0.
    measure(state, [&](std::size_t i) {
        return client.Post("/api/wl/searchingKalimat",
                           httplib::Params{{"page", std::to_string(1 + i % 5)},
                                           {"keyword", Keywords[(first + i) % Keywords.size()]}});
    });
}

// Wall-clock time is the basis for the rate, since a client thread spends much of its time waiting
// for the reply rather than using the CPU.
BENCHMARK(BM_BareHttpEndpoint)->Threads(Clients)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BookDetail)->Threads(Clients)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SentenceSearch)->Threads(Clients)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    service();  // generate the full demo library before anything is timed
    // Started here so that its setup also falls outside the timed runs.
    bareServer();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
