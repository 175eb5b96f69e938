// The journal's folder on POSIX systems: one descriptor of the folder, opened without following a
// link, and every later step relative to it (openat, renameat, unlinkat), so a link or a rename
// put in the path after the start is never followed. The lock is a flock on a file of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "JournalFolder.h"

namespace library {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr int kLockAttempts = 4;
constexpr int kNameAttempts = 64;

[[noreturn]] void failWith(const fs::path& path) {
    throw JournalDiskError(std::error_code(errno, std::generic_category()), path);
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = other.release();
        }
        return *this;
    }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes now, so that an error of the last write shows.
    int close() noexcept { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Why `status` is not a file this user may take as their own journal; empty when it is.
std::string distrust(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        return S_ISLNK(status.st_mode) ? "a link" : "not a regular file";
    }
    if (status.st_uid != ::geteuid()) {
        return "owned by another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "writable by others";
    }
    return {};
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return {text.data(), length};
}

std::string randomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string suffix(8, ' ');
    for (char& letter : suffix) {
        letter = kLetters[pick(generator)];
    }
    return suffix;
}

// Renames `from` to `to` unless `to` is taken; false when it is.
bool renameUnlessTaken(int folder, const std::string& from, const std::string& to,
                       const fs::path& where) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        failWith(where);
    }
#endif
    // A file system without the no-replace rename: the lock keeps other writers of this folder
    // away, so a check before the rename is enough.
    struct stat taken {};
    if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        return false;
    }
    if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
        failWith(where);
    }
    return true;
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(path);
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

struct JournalFolder::Handles {
    Descriptor folder;
    Descriptor lock;
    std::string lockName;

    ~Handles() {
        // Gone with the lock still held, so that no trace of the member stays; a client that
        // opened the old file sees that its name now leads elsewhere and opens again.
        if (lock.valid() && ::unlinkat(folder.get(), lockName.c_str(), 0) == 0) {
            ::fsync(folder.get());
        }
    }

    void sync(const fs::path& path) const {
        // Some file systems cannot sync a folder at all; the rename is in place regardless.
        if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
            failWith(path);
        }
    }
};

JournalFolder::JournalFolder(fs::path path)
    : path_(std::move(path)), handles_(std::make_unique<Handles>()) {
    std::error_code error;
    fs::create_directories(path_.parent_path(), error);
    if (error) {
        throw JournalDiskError(error, path_.parent_path());
    }
    const bool created = ::mkdir(path_.c_str(), kFolderMode) == 0;
    if (!created && errno != EEXIST) {
        failWith(path_);
    }
    Descriptor folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            throw JournalFolderUntrusted(path_.string() + " is a link or not a folder");
        }
        failWith(path_);
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
        failWith(path_);
    }
    if (status.st_uid != ::geteuid()) {
        throw JournalFolderUntrusted(path_.string() + " belongs to another user");
    }
    // A new folder is 0700 whatever the umask; an existing one loses group and other bits only,
    // so an owner's own choice (a read-only folder) stays.
    const mode_t mode = created ? kFolderMode : (status.st_mode & kFolderMode);
    if ((status.st_mode & 07777) != mode && ::fchmod(folder.get(), mode) != 0) {
        failWith(path_);
    }
    handles_->folder = Descriptor(folder.release());
}

JournalFolder::~JournalFolder() = default;

void JournalFolder::lock(const std::string& name) {
    const int folder = handles_->folder.get();
    const fs::path where = path_ / name;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        struct stat found {};
        if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            !distrust(found).empty()) {
            setAside(name);
            continue;
        }
        Descriptor fd(::openat(folder, name.c_str(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                               kFileMode));
        if (!fd.valid() && (errno == EACCES || errno == EROFS)) {
            // A folder that refuses writes: an existing lock file still locks.
            fd = Descriptor(::openat(folder, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        }
        if (!fd.valid()) {
            if (errno == ELOOP) {
                continue;  // a link put there since the look: looked at again
            }
            failWith(where);
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0) {
            failWith(where);
        }
        if (!distrust(opened).empty()) {
            continue;  // replaced since the look: looked at again
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                throw JournalHeldElsewhere(where.string());
            }
            failWith(where);
        }
        // The holder before removed the name as it let go: this lock is on a file no one else
        // will open.
        struct stat named {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
            continue;
        }
        handles_->lock = Descriptor(fd.release());
        handles_->lockName = name;
        return;
    }
    throw JournalFolderUntrusted(where.string() + " keeps changing");
}

FoundFile JournalFolder::read(const std::string& name, std::size_t limit) {
    const int folder = handles_->folder.get();
    const fs::path where = path_ / name;
    const auto setAsideBecause = [&](std::string reason) {
        FoundFile found;
        try {
            found.setAsideAs = setAside(name);
            found.kind = FoundFile::Kind::SetAside;
        } catch (const JournalDiskError& failure) {
            found.kind = FoundFile::Kind::Stuck;
            reason += " (" + failure.code().message() + ")";
        }
        found.reason = std::move(reason);
        return found;
    };

    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        return setAsideBecause("cannot be looked at");
    }
    if (std::string reason = distrust(status); !reason.empty()) {
        return setAsideBecause(std::move(reason));
    }
    // Not blocking even on what replaced the file since the look (a FIFO).
    const Descriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            return {};
        }
        return setAsideBecause(errno == ELOOP ? "a link" : "cannot be opened");
    }
    if (::fstat(fd.get(), &status) != 0) {
        return setAsideBecause("cannot be looked at");
    }
    if (std::string reason = distrust(status); !reason.empty()) {
        return setAsideBecause(std::move(reason));
    }
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        // Closed to others before anything is read; when that fails the next write replaces it
        // with a file closed to them anyway.
        (void)::fchmod(fd.get(), status.st_mode & kFolderMode);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return setAsideBecause("cannot be read");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        return setAsideBecause("too large");
    }
    FoundFile found;
    found.kind = FoundFile::Kind::Taken;
    found.text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == found.text.size()) {
            if (done > limit) {
                return setAsideBecause("too large");
            }
            // Grown since the look: read on, one more block at a time, up to the limit.
            found.text.resize(done + 4096);
        }
        const ssize_t got = ::read(fd.get(), found.text.data() + done, found.text.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return setAsideBecause("cannot be read");
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    found.text.resize(done);
    if (done > limit) {
        return setAsideBecause("too large");
    }
    return found;
}

fs::path JournalFolder::setAside(const std::string& name) {
    const int folder = handles_->folder.get();
    const std::string first = name + ".unreadable-" + utcStamp();
    std::string candidate = first;
    for (int counter = 2; counter < kNameAttempts + 2; ++counter) {
        if (renameUnlessTaken(folder, name, candidate, path_ / name)) {
            // The rename is done; a lost sync only brings the old name back after a power cut.
            (void)::fsync(folder);
            return path_ / candidate;
        }
        candidate = first + "-" + std::to_string(counter);
    }
    errno = EEXIST;
    failWith(path_ / first);
}

void JournalFolder::replace(const std::string& name, const std::string& text) {
    const int folder = handles_->folder.get();
    std::string temporary;
    Descriptor fd;
    for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
        temporary = name + ".tmp-" + randomSuffix();
        fd = Descriptor(::openat(folder, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
        if (!fd.valid() && errno != EEXIST) {
            failWith(path_ / temporary);
        }
    }
    if (!fd.valid()) {
        failWith(path_ / temporary);
    }
    const fs::path where = path_ / temporary;
    try {
        // The umask may have trimmed the owner's bits too.
        if (::fchmod(fd.get(), kFileMode) != 0) {
            failWith(where);
        }
        writeAll(fd.get(), text, where);
        if (::fsync(fd.get()) != 0) {
            failWith(where);
        }
        if (fd.close() != 0) {
            failWith(where);
        }
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            failWith(where);
        }
    } catch (const JournalDiskError&) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
    handles_->sync(path_);
}

void JournalFolder::remove(const std::string& name) {
    if (::unlinkat(handles_->folder.get(), name.c_str(), 0) != 0) {
        if (errno == ENOENT) {
            return;
        }
        failWith(path_ / name);
    }
    handles_->sync(path_);
}

void JournalFolder::removeStrays(const std::string& prefix) {
    const int folder = handles_->folder.get();
    const int listing = ::dup(folder);
    if (listing < 0) {
        return;
    }
    DIR* const entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(entries);
    std::vector<std::string> strays;
    while (const dirent* const entry = ::readdir(entries)) {
        const std::string_view entryName(entry->d_name);
        struct stat status {};
        if (entryName.starts_with(prefix) &&
            ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
            strays.emplace_back(entryName);
        }
    }
    ::closedir(entries);
    for (const std::string& stray : strays) {
        ::unlinkat(folder, stray.c_str(), 0);
    }
}

}  // namespace library
