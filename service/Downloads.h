#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "pages/DownloadProgress.h"

namespace library {

// Told how far the book download has come, on the downloading thread.
using BookProgress = std::function<void(const pages::DownloadProgress&)>;
// The least time between two progress reports of the book download; the final one is never held.
inline constexpr std::chrono::milliseconds kBookProgressInterval{200};

// The book file as the service sent it: the caller checks the status and the size.
struct BookDownload {
    // Empty unless no reply arrived (connection, TLS, time-out, cancellation).
    std::string error;
    long status = 0;
    std::string bytes;

    bool failed() const noexcept { return !error.empty(); }
};

// The member's saved annotation document as the service sent it (a 2xx reply's body).
struct AnnotationDownload {
    // Empty when the document arrived.
    std::string error;
    std::string bytes;

    bool fetched() const noexcept { return error.empty(); }
};

}  // namespace library
