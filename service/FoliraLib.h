#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "service/ServiceOptions.h"
#include "service/UserProperties.h"

namespace library {

class IDialogs;
class InstanceLock;

using Json = nlohmann::ordered_json;
// One cached service answer; empty until the first answer of its kind.
using JsonSlot = std::optional<Json>;

// The service context: who the member is, which device this is, where the data folder lies and
// what the service last answered to each kind of request. One instance per run.
class TFoliraLib {
public:
    // Derives the device identity, then re-creates the data folder from the page-asset archive.
    // Failures are reported through the dialogs; construction itself does not fail.
    explicit TFoliraLib(IDialogs& dialogs, ServiceOptions options = {});
    // Deletes the data folder (unless another instance owns it), then releases the answers.
    virtual ~TFoliraLib();
    TFoliraLib(const TFoliraLib&) = delete;
    TFoliraLib& operator=(const TFoliraLib&) = delete;

    const std::string& DataPath() const noexcept { return DataPath_; }
    const std::string& UUID() const noexcept { return UUID_; }
    const ServiceOptions& options() const noexcept { return options_; }

    // True when another running instance of this member holds the data folder: this instance
    // left the folder alone and must not start.
    bool isAnotherInstanceRunning() const noexcept { return anotherInstanceRunning_; }

    UserProperties& user() noexcept { return user_; }
    const UserProperties& user() const noexcept { return user_; }

    // The member's application-data folder with a trailing separator, or empty text.
    std::string getAppPath() const;
    static std::string GetHardDiskSerial();
    void checkDataFolder();
    static void unzipViewerFile(const std::string& baseFolder, const std::string& archiveFile);
    static void DeleteDirectory(const std::string& folder);

    // The answer slots, in declaration order.
    JsonSlot UserJson;
    JsonSlot ClientJson;
    JsonSlot BannerJson;
    JsonSlot CategoryJson;
    JsonSlot CategoryContentJson;
    JsonSlot SubCategoryContentJson;
    JsonSlot ChartContentJson;
    JsonSlot HomeContentJson;
    JsonSlot HomeDetailJson;
    JsonSlot DetailContentJson;
    JsonSlot SearchContentJson;
    JsonSlot ReadPermissionJson;

private:
    IDialogs& dialogs_;
    const ServiceOptions options_;
    std::string DataPath_;
    std::string UUID_;
    UserProperties user_;
    std::unique_ptr<InstanceLock> instanceLock_;
    bool anotherInstanceRunning_ = false;
};

// Shown when a second instance of the same member starts.
inline constexpr const char* kAnotherInstanceText =
    "Aplikasi sudah berjalan. Tutup aplikasi yang sedang berjalan sebelum membukanya lagi.";

}  // namespace library
