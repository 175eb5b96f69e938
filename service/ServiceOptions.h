#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "BuildSettings.h"

namespace library {

// The largest book file taken: no book of the catalogue comes near it.
inline constexpr std::int64_t kBookSizeLimit = std::int64_t{2} << 30;

// Where the service context talks to and where it keeps its data folder. The client always uses
// the defaults (the build settings and the member's application-data folder); tests pass their
// own loopback service, CA file and scratch parent folder.
struct ServiceOptions {
    std::string baseUrl{build_settings::ServiceBaseUrl};
    std::string caFile{build_settings::ServiceCaFile};
    // Folder that holds the data folder; empty means the member's application-data folder.
    std::string dataFolderParent;
    // Time-outs that replace the longer ones of every request when set (tests shorten them);
    // unset, or longer than a request's own, the request keeps its own.
    struct Timeouts {
        std::optional<std::chrono::milliseconds> connect;
        std::optional<std::chrono::milliseconds> read;
        std::optional<std::chrono::milliseconds> total;
    };
    Timeouts timeouts;
    // A book file longer than this fails as it arrives (tests lower it).
    std::int64_t bookSizeLimit = kBookSizeLimit;
};

}  // namespace library
