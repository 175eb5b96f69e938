/*
 * Creates folders and sets permissions so that what lies in them is open to its owner alone;
 * failures surface as std::filesystem exceptions.
 */
#include "service/PrivateFiles.h"

namespace library::private_files {

namespace fs = std::filesystem;

void createFolder(const fs::path& folder) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void createFoldersBelow(const fs::path& base, const fs::path& folder) {
    fs::path level = base;
    // With base "/d" and folder "/d/a/b" the parts are "a" and "b", giving "/d/a", then "/d/a/b".
    // Equal paths give ".", which is skipped. Levels that exist keep their permissions.
    for (const fs::path& part : folder.lexically_relative(base)) {
        if (part.empty() || part == ".") {
            continue;
        }
        level /= part;
        if (!fs::is_directory(level)) {
            createFolder(level);
        }
    }
}

void restrictFile(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
}

}  // namespace library::private_files
