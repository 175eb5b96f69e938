/*
 * Turns byte counts into the Indonesian progress line, and a line of text into the script that
 * displays it. downloadProgressText picks one unit, from the total or, when that is unknown, from
 * the received bytes, and sizeText formats the sizes in it. loadingProgressScript is independent
 * of the counts and accepts any text.
 */
#include "pages/DownloadProgress.h"

#include <algorithm>
#include <cstddef>

#include "pages/Escaping.h"

namespace library::pages {

namespace {

constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = 1024 * kKilobyte;

// Half up, for non-negative values.
std::int64_t roundedDivision(std::int64_t value, std::int64_t divisor) {
    // Adding half the divisor first rounds up from the midpoint: 1536 bytes give (1536 + 512) /
    // 1024 = 2 KB.
    return (value + divisor / 2) / divisor;
}

// Whole numbers with a full stop between thousands, as Indonesian writes them.
std::string grouped(std::int64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so earlier positions stay valid after an insertion: 1234567 becomes
    // 1234.567, then 1.234.567. The index is signed because it may drop below zero.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, '.');
    }
    return digits;
}

// MB once the size would round to 1024 KB or more, so "1024 KB" never shows.
bool inMegabytes(std::int64_t bytes) {
    return roundedDivision(bytes, kKilobyte) >= 1024;
}

std::string sizeText(std::int64_t bytes, bool megabytes) {
    if (!megabytes) {
        return grouped(roundedDivision(bytes, kKilobyte)) + " KB";
    }
    // Rounding happens once, in tenths: 3355443 bytes give 32 tenths, shown as "3,2 MB".
    const std::int64_t tenths = roundedDivision(bytes * 10, kMegabyte);
    return grouped(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

}  // namespace

std::string downloadProgressText(const DownloadProgress& progress) {
    const std::string lead = "Mengunduh buku\u2026 ";
    const std::int64_t received = std::max<std::int64_t>(progress.received, 0);
    if (progress.total <= 0) {
        return lead + sizeText(received, inMegabytes(received));
    }
    const std::int64_t total = progress.total;
    // Integer division rounds down, so 999 of 1000 bytes show 99; the cap applies when more
    // arrives than was announced.
    const std::int64_t percent = std::min<std::int64_t>(received * 100 / total, 100);
    const bool megabytes = inMegabytes(total);
    return lead + std::to_string(percent) + " % (" + sizeText(received, megabytes) + " dari " +
           sizeText(total, megabytes) + ")";
}

std::string loadingProgressScript(const std::string& text) {
    // textContent takes plain text, so escaping for the script string is enough and HTML entities
    // would show literally.
    return "(function(){var line=document.getElementById('downloadProgress');"
           "if(line){line.textContent='" +
           scriptStringEscape(text) + "';}})();";
}

}  // namespace library::pages
