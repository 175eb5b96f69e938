#include "service/FoliraLib.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "assets/AssetArchive.h"
#include "service/DataFolder.h"
#include "service/DeviceIdentity.h"
#include "service/Dialogs.h"
#include "service/InstanceLock.h"

namespace library {

TFoliraLib::TFoliraLib(IDialogs& dialogs, ServiceOptions options, DataFolderStart dataFolderStart)
    : dialogs_(dialogs), options_(std::move(options)) {
    // Before any worker thread sends a request: libcurl's global set-up is not thread-safe.
    try {
        http::initialise();
    } catch (const std::exception&) {
        // Every request then answers the set-up failure itself.
    }
    UUID_ = GetHardDiskSerial();
    checkDataFolder(dataFolderStart);
}

TFoliraLib::~TFoliraLib() {
    // The folder is deleted only once its re-creation has ended.
    provisioning_.reset();
    // Only the holder of the lock deletes the folder: never under a running instance.
    if (instanceLock_ && instanceLock_->isHeld() && !DataPath_.empty()) {
        DeleteDirectory(DataPath_);
    }
    instanceLock_.reset();
    ClientJson.reset();
    UserJson.reset();
    BannerJson.reset();
    CategoryJson.reset();
    HomeContentJson.reset();
    HomeDetailJson.reset();
    CategoryContentJson.reset();
    SubCategoryContentJson.reset();
    ChartContentJson.reset();
    DetailContentJson.reset();
    SearchContentJson.reset();
    ReadPermissionJson.reset();
}

std::string TFoliraLib::getAppPath() const {
    if (options_.dataFolderParent.empty()) {
        return data_folder::applicationDataPath();
    }
    std::string parent = options_.dataFolderParent;
    if (parent.back() != '/' && parent.back() != '\\') {
        parent += '/';
    }
    return parent;
}

std::string TFoliraLib::GetHardDiskSerial() {
    return deviceIdentity();
}

void TFoliraLib::checkDataFolder() {
    checkDataFolder(DataFolderStart::Now);
}

void TFoliraLib::checkDataFolder(DataFolderStart start) {
    // Never two re-creations of the one folder at once.
    provisioning_.reset();
    try {
        const std::string appPath = getAppPath();
        DataPath_ = appPath + std::string(build_settings::AppCode);

        // The folder's name depends only on the member and the application code, so a second
        // instance would delete the folder under the first: the lock beside it tells them apart.
        if (!appPath.empty()) {
            std::filesystem::create_directories(
                std::filesystem::path(std::u8string(appPath.begin(), appPath.end())));
        }
        instanceLock_ = std::make_unique<InstanceLock>(DataPath_ + ".lock");
        switch (instanceLock_->state()) {
            case InstanceLock::State::Held:
                break;
            case InstanceLock::State::HeldByAnotherInstance:
                anotherInstanceRunning_ = true;
                instanceLock_.reset();
                dialogs_.error(kAnotherInstanceText);
                return;
            case InstanceLock::State::Failed:
                // Without the lock nothing tells whether the folder is in use: it is left as
                // it is, now and at shutdown.
                throw std::runtime_error(instanceLock_->failure());
        }
        if (start == DataFolderStart::InBackground) {
            provisioning_ =
                std::make_unique<data_folder::Provisioning>(DataPath_, assets::viewerArchive());
        } else {
            data_folder::provision(DataPath_, assets::viewerArchive());
        }
    } catch (const std::exception& failure) {
        reportDataFolderFailure(failure);
    }
}

void TFoliraLib::waitForDataFolder() {
    if (!provisioning_) {
        return;
    }
    try {
        provisioning_->wait();
    } catch (const std::exception& failure) {
        reportDataFolderFailure(failure);
    }
}

void TFoliraLib::reportDataFolderFailure(const std::exception& failure) {
    dialogs_.error(std::string("Error Exception #2857: ") + failure.what());
}

void TFoliraLib::unzipViewerFile(const std::string& baseFolder, const std::string& archiveFile) {
    data_folder::unzipViewerFile(baseFolder, archiveFile);
}

void TFoliraLib::DeleteDirectory(const std::string& folder) {
    data_folder::deleteDirectory(folder);
}

}  // namespace library
