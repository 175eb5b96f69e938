#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace reference_service {

struct BookPdfPage {
    std::string label;  // printed at the foot of the page
    std::string text;   // paragraphs separated by "\n"; the first line is set as a heading
};

// Writes an A5 PDF with one page per entry: real, selectable text in an embedded font, so
// readers and text extractors find every word. Written beside the target and renamed into place.
void writeBookPdf(const std::filesystem::path& file, const std::string& runningTitle,
                  const std::vector<BookPdfPage>& pages);

// A cover (300 × 450) and a banner (1140 × 380) as PNG files, with their text set in them.
void writeCoverPng(const std::filesystem::path& file, const std::string& title,
                   const std::string& author, unsigned colourSeed);
void writeBannerPng(const std::filesystem::path& file, const std::string& caption,
                    unsigned colourSeed);

}  // namespace reference_service
