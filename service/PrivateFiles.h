#pragma once

#include <filesystem>

namespace library::private_files {

// The data folder holds the member's pages: what the service said of them, and their login
// page. Its folders are open to their owner alone (0700), its files readable and writable by
// their owner alone (0600). A file is restricted right after it is written; the folder it lies
// in already keeps everybody else out meanwhile.

// Creates the folder if it is missing (its parent must exist) and restricts it.
void createFolder(const std::filesystem::path& folder);

// Creates every missing folder from `base` (which exists) down to `folder`, each restricted.
void createFoldersBelow(const std::filesystem::path& base, const std::filesystem::path& folder);

// Restricts a file to its owner.
void restrictFile(const std::filesystem::path& file);

}  // namespace library::private_files
