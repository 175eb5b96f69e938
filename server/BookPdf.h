#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reference_service {

struct BookPdfPage {
    std::string label;  // printed at the foot of the page
    std::string text;   // paragraphs separated by "\n"; the first line is set as a heading
};

// An entry of the book's outline (the contents a reader shows beside the pages).
struct BookPdfOutlineEntry {
    std::string title;
    std::size_t page = 0;  // index into the pages
    std::vector<BookPdfOutlineEntry> children;
};

// The outline the pages' headings make: every page after the title page whose first line is a
// heading, once per run of pages under the same heading. A heading that starts with a section
// number ("2.1 ...") sits under the entry before it; the others are on the top level.
std::vector<BookPdfOutlineEntry> outlineFromHeadings(const std::vector<BookPdfPage>& pages);

// Writes an A5 PDF with one page per entry: real, selectable text in an embedded font, so
// readers and text extractors find every word. The outline is the one given (none when empty),
// or without one the headings' outline. Written beside the target and renamed into place.
void writeBookPdf(const std::filesystem::path& file, const std::string& runningTitle,
                  const std::vector<BookPdfPage>& pages,
                  const std::optional<std::vector<BookPdfOutlineEntry>>& outline = std::nullopt);

// A cover (300 × 450) and a banner (1140 × 380) as PNG files, with their text set in them.
void writeCoverPng(const std::filesystem::path& file, const std::string& title,
                   const std::string& author, unsigned colourSeed);
void writeBannerPng(const std::filesystem::path& file, const std::string& caption,
                    unsigned colourSeed);

}  // namespace reference_service
