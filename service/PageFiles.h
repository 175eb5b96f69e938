#pragma once

#include <span>
#include <string>
#include <string_view>

namespace library::page_files {

// Writes a page into the data folder as UTF-8 without a byte-order mark, replacing the file.
// Throws std::runtime_error when the file cannot be written.
void write(const std::string& dataPath, std::string_view fileName, std::string_view text);

// Reads a page file of the data folder as it is on disk. Throws std::runtime_error when the file
// cannot be read.
std::string read(const std::string& dataPath, std::string_view fileName);

// The file URL a browser view loads a page of the data folder by.
std::string url(const std::string& dataPath, std::string_view fileName);

// A fresh random nonce for a page's inline scripts (base64 of 16 bytes from the system's source).
std::string freshNonce();

// Writes a generated page with its content policy and a fresh nonce (pages::withContentPolicy);
// `fragments` is markup the page's script puts in later, whose click handlers run as well.
void writePage(const std::string& dataPath, std::string_view fileName, std::string_view text,
               std::span<const std::string> fragments = {});

}  // namespace library::page_files
