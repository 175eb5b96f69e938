#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace reference_service {

// The service's data folder: public pictures under "img/<kind>/" (served below "/prod/img/"),
// book files under "books/" (served below "/pc/flr/"), pictures that must never be served
// (identity documents) under "private/".
class ServiceFolders {
public:
    explicit ServiceFolders(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path publicPictures(std::string_view kind) const;
    std::filesystem::path bookFiles() const;
    std::filesystem::path identityPictures() const;

    // Creates every folder the service writes to.
    void create() const;

    // The file a public picture request names, or nothing when the kind is not public or the name
    // could leave its folder. Only plain file names are accepted: no separators, no leading dot.
    std::optional<std::filesystem::path> resolvePublicPicture(std::string_view kind,
                                                              std::string_view name) const;
    // The same for a book file.
    std::optional<std::filesystem::path> resolveBookFile(std::string_view name) const;

private:
    static std::optional<std::filesystem::path> resolveIn(const std::filesystem::path& folder,
                                                          std::string_view name);

    std::filesystem::path root_;
};

// Plain file names only: letters, digits, '.', '_' and '-', not starting with '.', at most 128.
bool isPlainFileName(std::string_view name);

}  // namespace reference_service
