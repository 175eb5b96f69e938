#pragma once

#include <future>
#include <mutex>
#include <span>
#include <string>

namespace library::data_folder {

// The member's application-data folder with a trailing separator, or empty text when the system
// cannot tell it.
std::string applicationDataPath();

// Deletes the folder and everything under it; permanent, silent, result not examined.
void deleteDirectory(const std::string& folder) noexcept;

// Extracts every entry of the ZIP file into the base folder, re-creating its sub-folders, then
// deletes the ZIP file, also when the extraction failed. Throws std::runtime_error on failure.
void unzipViewerFile(const std::string& baseFolder, const std::string& archiveFile);

// Re-creates the data folder from the page-asset archive: delete the folder if it exists; if it is
// gone then, create it (with missing parents), write the archive into it as "view.zip" and extract
// it, removing "view.zip" in any case. A folder that could not be deleted is left as it is.
// Throws std::runtime_error describing the first failure.
void provision(const std::string& dataPath, std::span<const std::byte> archive);

// provision() on a thread of its own, so the start-up's other work goes on meanwhile. The archive
// must outlive the object. Destroying it waits for the thread.
class Provisioning {
public:
    Provisioning(std::string dataPath, std::span<const std::byte> archive);
    ~Provisioning();
    Provisioning(const Provisioning&) = delete;
    Provisioning& operator=(const Provisioning&) = delete;

    // Waits until the folder is re-created. The first call throws provision()'s failure, if any;
    // later calls return at once. Safe from any thread.
    void wait();

private:
    std::mutex mutex_;
    std::future<void> done_;
};

}  // namespace library::data_folder
