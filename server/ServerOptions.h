#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/DataModules.h"
#include "server/FaultPlan.h"

namespace reference_service {

struct ServerOptions {
    int port = 8765;  // 0: any free port, printed on the first line of standard output
    std::filesystem::path dataDir = "reference-service-data";
    std::optional<std::filesystem::path> database;  // default: <data dir>/library.sqlite
    DemoSize demo = DemoSize::Full;
    std::optional<std::filesystem::path> certificate;
    std::optional<std::filesystem::path> privateKey;
    std::string versionAnswer = "200";
    std::string versionUrl = "/download/";  // a leading "/" is joined to the request's origin
    std::string versionMessage;             // default chosen by the answer's code
    FaultPlan faults;
    bool quiet = false;
    bool help = false;

    std::filesystem::path databaseFile() const {
        return database ? *database : dataDir / "library.sqlite";
    }
};

// Reads the command line; throws std::invalid_argument with a readable reason on a bad option.
ServerOptions parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace reference_service
