/*
 * Lays out the data folder and turns requested names into paths of existing files inside it.
 * Requests pass through resolvePublicPicture or resolveBookFile into resolveIn, which checks the
 * name, follows links and confirms the result is still in its folder. PublicKinds drives both the
 * folders that create makes and the kinds that can be requested.
 */
#include "server/ServiceFolders.h"

#include <algorithm>
#include <array>

namespace reference_service {

namespace {

// Kinds of picture served to anyone.
constexpr std::array<std::string_view, 5> PublicKinds = {"logo", "intro", "photo", "cover",
                                                         "banner"};

bool isPublicKind(std::string_view kind) {
    return std::find(PublicKinds.begin(), PublicKinds.end(), kind) != PublicKinds.end();
}

// Compares text only, so both paths must already be canonical. For the folder /d/logo,
// /d/logo/a.png becomes "a.png" and passes, while /d/x.png becomes "../x.png" and fails.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const auto relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

// Made absolute once, so a later change of the working directory does not move the folders.
ServiceFolders::ServiceFolders(std::filesystem::path root)
    : root_(std::filesystem::absolute(std::move(root)).lexically_normal()) {}

std::filesystem::path ServiceFolders::publicPictures(std::string_view kind) const {
    return root_ / "img" / std::filesystem::path(kind);
}

std::filesystem::path ServiceFolders::bookFiles() const {
    return root_ / "books";
}

std::filesystem::path ServiceFolders::identityPictures() const {
    return root_ / "private" / "identity";
}

void ServiceFolders::create() const {
    for (const auto kind : PublicKinds) {
        std::filesystem::create_directories(publicPictures(kind));
    }
    std::filesystem::create_directories(identityPictures());
    std::filesystem::create_directories(bookFiles());
}

std::optional<std::filesystem::path> ServiceFolders::resolvePublicPicture(
    std::string_view kind, std::string_view name) const {
    // publicPictures joins any kind to the path unchecked, so this test is what keeps kinds such
    // as ".." out.
    if (!isPublicKind(kind)) {
        return std::nullopt;
    }
    return resolveIn(publicPictures(kind), name);
}

std::optional<std::filesystem::path> ServiceFolders::resolveBookFile(std::string_view name) const {
    return resolveIn(bookFiles(), name);
}

std::optional<std::filesystem::path> ServiceFolders::resolveIn(const std::filesystem::path& folder,
                                                               std::string_view name) {
    if (!isPlainFileName(name)) {
        return std::nullopt;
    }
    std::error_code error;
    // The folder is resolved too; otherwise a data folder reached through a link would not match
    // its own files. A missing folder sets error and gives nothing.
    const auto canonicalFolder = std::filesystem::canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    // canonical() follows links, so a link planted in the folder cannot point outside it.
    const auto file =
        std::filesystem::canonical(canonicalFolder / std::filesystem::path(name), error);
    // The regular-file test refuses subfolders, whose names can be plain too.
    if (error || !isInside(canonicalFolder, file) ||
        !std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

// Refusing a leading dot rules out "." and ".."; dots further in, as in "a..b", cannot climb
// without a separator.
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

}  // namespace reference_service
