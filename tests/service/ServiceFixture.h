#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "service/FoliraLib.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The service headers of a raw request, in the order they were sent.
inline HeaderList serviceHeaders(const RawRequest& request) {
    static const std::set<std::string> kNames = {"CLIENTID", "OS",     "UUID",
                                                 "KEY",      "USERID", "USERLEVEL"};
    HeaderList found;
    // Goes through the request's own names and not through the set, which is sorted, so the result
    // keeps the sending order.
    for (const std::string& name : request.headerNames()) {
        if (kNames.contains(name)) {
            found.emplace_back(name, request.header(name).value_or("?"));
        }
    }
    return found;
}

inline std::string readBytes(const std::filesystem::path& file) {
    // Binary mode keeps CR LF as it is in the file. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the caller goes on.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A base URL on which nothing listens.
inline std::string refusedBaseUrl() {
    int port = 0;
    {
        // The probe gets a port that was free and gives it up at the closing brace.
        const LoopbackHttpServer probe;
        port = probe.port();
    }
    return "http://127.0.0.1:" + std::to_string(port);
}

// A service context talking to a loopback server, with a data folder of its own per test.
class ServiceTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    RecordingDialogs dialogs;
    // Numbers the data folders: 0 for the fixture's own service, 1 for the next one a test makes.
    int instances_ = 0;

    std::unique_ptr<TFoliraLib> makeService(std::string baseUrl, std::string caFile = {}) {
        ServiceOptions options;
        options.baseUrl = std::move(baseUrl);
        options.caFile = std::move(caFile);
        return makeService(std::move(options));
    }

    // A service context with these options and a data folder of its own.
    std::unique_ptr<TFoliraLib> makeService(ServiceOptions options) {
        options.dataFolderParent =
            (IsolatedEnvironment::current().root() / "service" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name() /
             std::to_string(instances_++))
                .string();
        return std::make_unique<TFoliraLib>(dialogs, options);
    }

    // Has to stay below server, dialogs and instances_. Members are initialised in order of
    // declaration and makeService uses all three; on destruction the service goes first.
    std::unique_ptr<TFoliraLib> service = makeService(server.baseUrl());

    std::filesystem::path dataPath() const {
        const std::string& path = service->DataPath();
        // The data path is UTF-8. Going through u8string says so, whereas a path made from a plain
        // string would be read in the system's narrow encoding on Windows.
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    }
};

}  // namespace library::testing
