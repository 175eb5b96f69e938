#include "service/DataFolder.h"

#include <zip.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "service/PrivateFiles.h"
#include "service/StartupTrace.h"

namespace library::data_folder {

namespace fs = std::filesystem;

namespace {

// Going through u8string makes the bytes count as UTF-8 on every system; a plain std::string would
// be read in the local code page on Windows.
fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

struct ZipArchiveCloser {
    // zip_discard closes the archive without writing anything back, which suits one opened for
    // reading.
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// An entry name may only name a place below the base folder.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string::npos) {
        return false;
    }
    // The check goes by whole path parts: "a/../b" is refused, while "notes..txt" passes.
    for (const auto& part : fs::path(name)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

void extractEntry(zip_t* archive, zip_uint64_t index, const fs::path& base) {
    const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (rawName == nullptr) {
        throw std::runtime_error("cannot read the name of archive entry " + std::to_string(index));
    }
    const std::string name = rawName;
    if (!isSafeEntryName(name)) {
        throw std::runtime_error("archive entry with an unsafe name: " + name);
    }
    const fs::path target = base / pathOf(name);
    if (name.back() == '/') {
        private_files::createFoldersBelow(base, target);
        return;
    }
    private_files::createFoldersBelow(base, target.parent_path());

    const std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        throw std::runtime_error("cannot open archive entry " + name + ": " +
                                 zip_strerror(archive));
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + target.string());
    }
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
        if (read < 0) {
            throw std::runtime_error("cannot read archive entry " + name);
        }
        if (read == 0) {
            break;
        }
        out.write(buffer, static_cast<std::streamsize>(read));
    }
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + target.string());
    }
    private_files::restrictFile(target);
}

void extractAll(const std::string& baseFolder, const std::string& archiveFile) {
    int errorCode = 0;
    const std::unique_ptr<zip_t, ZipArchiveCloser> archive(
        zip_open(archiveFile.c_str(), ZIP_RDONLY, &errorCode));
    if (!archive) {
        throw std::runtime_error("cannot open " + archiveFile + ": " + zipErrorText(errorCode));
    }
    const fs::path base = pathOf(baseFolder);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Stops at the first entry that fails; the entries before it stay extracted.
    for (zip_int64_t i = 0; i < count; ++i) {
        extractEntry(archive.get(), static_cast<zip_uint64_t>(i), base);
    }
}

void writeFile(const fs::path& file, std::span<const std::byte> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + file.string());
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    private_files::restrictFile(file);
}

}  // namespace

std::string applicationDataPath() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty()) {
        // Without this, an unknown location would come back as "/", the root folder.
        return {};
    }
    return location.toStdString() + "/";
}

void deleteDirectory(const std::string& folder) noexcept {
    std::error_code ignored;
    fs::remove_all(pathOf(folder), ignored);
}

void unzipViewerFile(const std::string& baseFolder, const std::string& archiveFile) {
    // Its destructor runs on return and on an exception alike. By then extractAll() has closed the
    // archive, which Windows needs before it deletes a file.
    struct RemoveArchive {
        const std::string& file;
        ~RemoveArchive() {
            std::error_code ignored;
            fs::remove(pathOf(file), ignored);
        }
    } const removeArchive{archiveFile};
    extractAll(baseFolder, archiveFile);
}

void provision(const std::string& dataPath, std::span<const std::byte> archive) {
    startup_trace::mark("data folder begun");
    const fs::path folder = pathOf(dataPath);
    if (fs::exists(folder)) {
        deleteDirectory(dataPath);
    }
    if (fs::exists(folder)) {
        return;  // held by another program: the run uses what the folder holds
    }
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path());
    }
    private_files::createFolder(folder);

    const fs::path archiveFile = folder / "view.zip";
    std::optional<std::runtime_error> writeFailure;
    try {
        writeFile(archiveFile, archive);
    } catch (const std::runtime_error& failure) {
        writeFailure = failure;
    }
    // Extract even after a failed write: the extraction removes "view.zip" whatever happens.
    try {
        unzipViewerFile(dataPath, archiveFile.string());
    } catch (const std::runtime_error&) {
        if (!writeFailure) {
            throw;
        }
    }
    if (writeFailure) {
        throw *writeFailure;
    }
    startup_trace::mark("data folder re-created");
}

// The path is moved into the thread's own closure, but the archive is passed as a span, which does
// not keep its bytes alive.
Provisioning::Provisioning(std::string dataPath, std::span<const std::byte> archive)
    : done_(std::async(std::launch::async,
                       [path = std::move(dataPath), archive] { provision(path, archive); })) {}

Provisioning::~Provisioning() {
    try {
        wait();
    } catch (const std::exception&) {
        // Reported by whoever waited first, or by nobody: the folder is left as it is.
    }
}

void Provisioning::wait() {
    const std::scoped_lock lock(mutex_);
    // get() empties the future even when it throws, so later calls find it invalid and return. It
    // runs under the lock, so a second caller blocks until the first has its result.
    if (done_.valid()) {
        done_.get();
    }
}

}  // namespace library::data_folder
