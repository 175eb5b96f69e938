// The account requests outside the service's catalogue: the registration post and the four
// region lists of its address form.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "service/FoliraLib.h"

namespace library {

namespace {

// Takes the string as UTF-8 instead of the platform's narrow encoding, so names outside ASCII
// still find their file.
std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Gives nullopt for a missing file, a folder or a read error. The error_code overload keeps the
// file check from throwing.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    // An empty file sets the fail bit of `content`, not the bad bit of `in`, so it comes back as
    // an empty string and not as a failure.
    content << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

// Goes by the file name alone and does not look at the bytes. "Photo.JPG" has the extension
// ".JPG", is lowered to ".jpg" and gives "image/jpeg".
std::string pictureContentType(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can have.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".jpg" || extension == ".jpeg") {
        return "image/jpeg";
    }
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".gif") {
        return "image/gif";
    }
    if (extension == ".bmp") {
        return "image/bmp";
    }
    return "application/octet-stream";
}

}  // namespace

// Posts the form data and both pictures as one multipart body. Both files are read before anything
// is sent, so an unreadable picture ends in an error answer without contacting the service. An
// empty path counts as unreadable.
Json TFoliraLib::RegistrationRequest(const std::string& data, const std::string& identityPhotoPath,
                                     const std::string& profilePhotoPath) const {
    // The identity is left empty because newRequest uses it only for HeaderSet::All, and this
    // request sends no login headers.
    http::Request request =
        newRequest("/api/wl/executeRegistration", HeaderSet::ClientOs, UserIdentity{});
    request.method = http::Request::Method::Post;
    // The empty last member, the file name, makes this a plain field; the pictures below carry one
    // and become file parts.
    request.multipart.push_back({"data", data, "application/json; charset=utf-8", ""});
    const std::pair<const char*, const std::string*> pictures[] = {
        {"foto_identitas", &identityPhotoPath}, {"photo", &profilePhotoPath}};
    for (const auto& [name, path] : pictures) {
        const std::filesystem::path file = u8path(*path);
        std::optional<std::string> bytes = readWholeFile(file);
        if (!bytes) {
            return ErrorAnswer("", "Berkas foto tidak dapat dibaca: " + *path);
        }
        // Only the last path component is sent, as UTF-8, so the member's folder names stay on
        // this machine.
        const std::u8string fileName = file.filename().u8string();
        request.multipart.push_back({name, std::move(*bytes), pictureContentType(file),
                                     std::string(fileName.begin(), fileName.end())});
    }
    const http::Result result = sendForAnswer(request);
    if (!result.succeeded()) {
        return ErrorAnswer("", result.failureText());
    }
    // An answer without "code" is the registration window's own case.
    return parseAnswer("", result.body, false);
}

// Shared by the four region lists. They go out without client or login headers, and an answer
// without "code" is accepted as it is.
Json TFoliraLib::regionList(const std::string& path) const {
    const http::Result result = sendForAnswer(newRequest(path, HeaderSet::None, UserIdentity{}));
    if (!result.succeeded()) {
        return ErrorAnswer("", result.failureText());
    }
    return parseAnswer("", result.body, false);
}

Json TFoliraLib::ProvinceListRequest() const {
    return regionList("/api/generic/provinsi");
}

// `folder` must end in a slash, as the encoded id is appended directly. A refused id gives an
// error answer and nothing is sent.
Json TFoliraLib::lowerRegionList(std::string_view folder, const std::string& parentId) const {
    // An id of "." or ".." would be dropped from the URL path and ask for another address.
    if (hasDotSegment(parentId)) {
        return ErrorAnswer("", kUnsafeRegionIdText + parentId);
    }
    return regionList(std::string(folder) + percentEncode(parentId));
}

// The lists form a chain: a province id asks for cities, a city id for districts and a district id
// for sub-districts.
Json TFoliraLib::CityListRequest(const std::string& provinceId) const {
    return lowerRegionList("/api/generic/kota/", provinceId);
}

Json TFoliraLib::DistrictListRequest(const std::string& cityId) const {
    return lowerRegionList("/api/generic/kecamatan/", cityId);
}

Json TFoliraLib::SubDistrictListRequest(const std::string& districtId) const {
    return lowerRegionList("/api/generic/kelurahan/", districtId);
}

}  // namespace library
