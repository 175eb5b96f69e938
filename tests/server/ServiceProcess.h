#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace reference_service::testing {

using Json = nlohmann::ordered_json;

// A real reference-service process on a free loopback port, with its database and data folder in a
// temporary folder of its own. Stopped (and the folder removed) when this object goes away.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> arguments = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path dataDir() const { return folder_ / "data"; }
    std::filesystem::path databaseFile() const { return folder_ / "library.sqlite"; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A plain HTTP client for this service.
    httplib::Client client() const;
    // Whether the process is still running (it has not crashed).
    bool isRunning();
    // Asks the process to stop and returns its exit status (-1 when it had to be killed).
    int stop();
    // What the process wrote on standard error so far.
    std::string errorLog() const;

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int stdoutPipe_ = -1;
    int port_ = 0;
    int exitStatus_ = -1;
};

// One service process shared by every test of a suite. A suite that needs options of its own
// hides SetUpTestSuite() and calls startService() with them.
class SharedServiceTest : public ::testing::Test {
protected:
    static void startService(std::vector<std::string> arguments = {}) {
        service_ = std::make_unique<ServiceProcess>(std::move(arguments));
    }
    static void SetUpTestSuite() { startService(); }
    static void TearDownTestSuite() { service_.reset(); }
    static ServiceProcess& service() { return *service_; }

private:
    static inline std::unique_ptr<ServiceProcess> service_;
};

// Runs the executable to its end; returns exit status, standard output and standard error.
struct Finished {
    int exitStatus = -1;
    std::string out;
    std::string err;
};
Finished runToExit(const std::vector<std::string>& arguments);

// Calls that read the service's JSON answer; an answer that does not parse fails the test.
Json getJson(httplib::Client& client, const std::string& path,
             const httplib::Headers& headers = {});
Json postForm(httplib::Client& client, const std::string& path, const httplib::Params& fields,
              const httplib::Headers& headers = {});
Json postRaw(httplib::Client& client, const std::string& path, const std::string& body,
             const std::string& contentType, const httplib::Headers& headers = {});

// The headers of the client's calls.
httplib::Headers threeHeaders(const std::string& uuid = "DEVICE-A");
httplib::Headers sixHeaders(const Json& loginData, const std::string& uuid = "DEVICE-A");

inline constexpr const char* DemoEmail = "demo@perpustakaan.example";
inline constexpr const char* DemoPassword = "Baca2026";
// A second member of the same partner, for tests that need two members apart.
inline constexpr const char* OtherDemoEmail = "demo2@perpustakaan.example";
inline constexpr const char* OtherDemoPassword = "Baca2027";

// Logs in and returns the whole answer.
Json login(httplib::Client& client, const std::string& email, const std::string& password,
           const std::string& uuid = "DEVICE-A");

}  // namespace reference_service::testing
