#pragma once

#include <string>

namespace library {

// The book file as the service sent it: the caller checks the status and the size.
struct BookDownload {
    // Empty unless no reply arrived (connection, TLS, time-out, cancellation).
    std::string error;
    long status = 0;
    std::string bytes;

    bool failed() const noexcept { return !error.empty(); }
};

struct AnnotationDownload {
    bool saved = false;
    std::string error;
};

}  // namespace library
