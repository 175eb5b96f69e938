#pragma once

#include <cstdint>
#include <string>

namespace library::pages {

// How far a download has come. `total` is 0 when the reply did not announce its size.
struct DownloadProgress {
    std::int64_t received = 0;
    std::int64_t total = 0;

    bool operator==(const DownloadProgress&) const = default;
};

// The loading page's text for a book download, e.g. "Mengunduh buku… 45 % (3,2 MB dari 7,1 MB)",
// or "Mengunduh buku… 3,2 MB" when the size is unknown. Sizes under 1 MB (1024 KB) are whole KB,
// larger ones MB with one decimal, both rounded half up; with a known size both sizes take the
// size's unit, so they compare at a glance. The percentage is rounded down: 100 % means every
// byte has arrived.
std::string downloadProgressText(const DownloadProgress& progress);

// Script that shows the text in the loading page's progress line. It changes nothing on any
// other page, so it may safely land after the view has moved on.
std::string loadingProgressScript(const std::string& text);

}  // namespace library::pages
