#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "reader/bookdata/JournalFormat.h"

namespace library {

// Another client holds this member's journal: it is neither read nor written here.
struct JournalInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JournalFolder;

// How soon a change must be on disk.
enum class Durability {
    // Before the call returns, or, when the disk takes longer than kNowWait, behind it: the
    // writer goes on with it, and the destructor waits for it (an annotation, a note, a copy, on
    // the main thread).
    Now,
    // Before the call returns, however long the disk takes: for worker threads only (the steps of
    // a return, each on disk before the next request goes out).
    Synced,
    // Within about two seconds (a page turn).
    Soon,
};

// The reading journal of one member: what each loan owes the service, and the member's bookmarks
// per book, which never leave this machine. One file per service address, partner and member
// under `root` (the XDG state folder), outside the data folder that the client deletes. The folder
// is this user's own and 0700, the file 0600; neither is followed when it is a link. Every write
// replaces the whole file off the calling thread: a temporary file of a unique name, fsync,
// rename, then fsync of the folder, so a crash or a power cut leaves the last whole journal. A
// journal that cannot be read, or that this user cannot trust as their own (another user's, open
// to others' writes, not a regular file), is set aside under another name unread, never deleted,
// and the member starts with an empty one; one that cannot be written leaves reading working, in
// memory. One journal object at a time holds a member's file, across processes: a lock file beside
// it is held for the object's life.
class ReadingJournal {
public:
    // The longest a Durability::Now call waits for the disk.
    static constexpr std::chrono::milliseconds kNowWait{200};

    // $XDG_STATE_HOME, otherwise ~/.local/state, with the client's folder below it.
    static std::filesystem::path defaultRoot();
    // The file of this owner under `root`.
    static std::filesystem::path fileOf(const std::filesystem::path& root,
                                        const JournalOwner& owner);

    // Throws JournalInUse when another journal object, in this process or another, holds the
    // member's file. `beforeEachWrite` runs on the writer thread before each write (a test holds
    // the disk back with it).
    ReadingJournal(std::filesystem::path root, JournalOwner owner,
                   std::function<void()> beforeEachWrite = {});
    // Waits for the writes still queued.
    ~ReadingJournal();
    ReadingJournal(const ReadingJournal&) = delete;
    ReadingJournal& operator=(const ReadingJournal&) = delete;

    const JournalOwner& owner() const noexcept { return owner_; }
    std::filesystem::path file() const { return file_; }

    // Every entry, in the order of their loans' ids as text.
    std::vector<JournalEntry> entries() const;
    std::optional<JournalEntry> entry(const std::string& id_baca) const;

    // Adds or replaces the entry of its loan.
    void put(const JournalEntry& entry, Durability durability);
    void remove(const std::string& id_baca, Durability durability);

    // The member's bookmarks in the book (by content id), in the order they were added.
    std::vector<Bookmark> bookmarks(const std::string& id_konten) const;
    // Replaces the book's bookmarks; on disk before the call returns (Durability::Now). An empty
    // list removes the book's record.
    void setBookmarks(const std::string& id_konten, std::vector<Bookmark> bookmarks);

    // Waits until everything put so far is on disk (or has failed to be written).
    void flush();

    // One text for the member, the first time the journal could not be read (and was set aside)
    // or written; empty afterwards and when all is well.
    std::string takeWarning();

private:
    void open();
    void load(const std::string& name);
    void keepInMemory(std::string warning);
    void schedule(Durability durability);
    void writerLoop();
    void writeFile(const std::string& text);
    void warnOnce(std::string text);

    const std::filesystem::path root_;
    const JournalOwner owner_;
    const std::filesystem::path file_;
    const std::function<void()> beforeEachWrite_;
    // Null when the folder could not be opened (see folderFailure_) or was not trusted.
    std::unique_ptr<JournalFolder> folder_;
    std::string folderFailure_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable written_;
    std::map<std::string, JournalEntry> entries_;
    std::map<std::string, std::vector<Bookmark>> bookmarks_;  // by id_konten, never an empty list
    std::uint64_t version_ = 0;                               // bumped by every change
    std::uint64_t writtenVersion_ = 0;  // the last version on disk (or given up on)
    bool urgent_ = false;
    bool stopping_ = false;
    bool warned_ = false;
    // Set by load() before the writer starts: the unreadable file could not be set aside, so
    // writing would replace it; this journal stays in memory.
    bool diskDisabled_ = false;
    std::string warning_;
    std::thread writer_;
};

}  // namespace library
