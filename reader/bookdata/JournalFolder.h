#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace library {

// The disk refused a step on `path`.
struct JournalDiskError : std::system_error {
    JournalDiskError(std::error_code code, const std::filesystem::path& where)
        : std::system_error(code, where.string()), path(where) {}
    std::filesystem::path path;
};

// The folder, or the lock file, is not one this client may trust: a link, another user's, or
// open to others.
struct JournalFolderUntrusted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Another client, in this process or another, holds the journal's lock.
struct JournalHeldElsewhere : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the folder held under one name, and what was done with it.
struct FoundFile {
    enum class Kind {
        Absent,    // nothing there
        Taken,     // this user's own regular file, closed to others: `text` holds its bytes
        SetAside,  // anything else, renamed to `setAsideAs`, unread
        Stuck,     // anything else, which could not be renamed (`reason`)
    };
    Kind kind = Kind::Absent;
    std::string text;
    std::filesystem::path setAsideAs;
    std::string reason;
};

// The journal's folder, opened once without following a link and used only through that handle,
// so nothing put in its place later is followed either. Nothing found in it is followed, read
// unless it is this user's own regular file, or deleted. The operating system's part lives in one
// file per platform.
class JournalFolder {
public:
    // Creates the missing parents and the folder (0700). An existing folder must be this user's
    // own; it loses the group's and others' access. Throws JournalFolderUntrusted or
    // JournalDiskError.
    explicit JournalFolder(std::filesystem::path path);
    ~JournalFolder();
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    // Holds the lock of `name` (created when missing) until this object goes, whatever else the
    // folder holds. Throws JournalHeldElsewhere while another holder has it, JournalDiskError or
    // JournalFolderUntrusted when it cannot be taken.
    void lock(const std::string& name);

    // The bytes of `name`, read without blocking whatever it is, when it is this user's own
    // regular file that no one else can write and at most `limit` bytes. A file that others can
    // read is closed to them first. Anything else is set aside.
    FoundFile read(const std::string& name, std::size_t limit);
    // Renames `name` to `<name>.unreadable-<UTC time>[-n]`, a name not taken; throws
    // JournalDiskError.
    std::filesystem::path setAside(const std::string& name);

    // Replaces `name` with `text` through a temporary file of a unique name, synced with the
    // folder before it returns; throws JournalDiskError.
    void replace(const std::string& name, const std::string& text);
    // Removes `name` (none is fine), synced; throws JournalDiskError.
    void remove(const std::string& name);
    // Removes this user's own regular files whose names start with `prefix`: the temporary files
    // of a write cut short. Called with the lock held, so no write of another client is cut.
    void removeStrays(const std::string& prefix);

private:
    struct Handles;
    const std::filesystem::path path_;
    std::unique_ptr<Handles> handles_;
};

}  // namespace library
