#include "reader/bookdata/ReadingJournal.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <cstdlib>
#include <exception>
#include <utility>

#include "JournalFolder.h"

// A journal with no entries and no bookmarks has no file: the last removal deletes it (then syncs
// the folder), so no trace of a member stays on the machine once nothing is owed and nothing is
// marked. The lock file goes with the journal object.

namespace library {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kCoalesceWindow = 1s;

std::string lockNameOf(const fs::path& file) {
    return file.stem().string() + ".lock";
}

}  // namespace

fs::path ReadingJournal::defaultRoot() {
    constexpr const char* kFolder = "library-client";
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr) {
        const fs::path path(state);
        // A relative value would depend on the working directory, so it is passed over as if
        // unset.
        if (path.is_absolute()) {
            return path / kFolder;
        }
    }
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; it would otherwise give a relative path.
    const fs::path base = home != nullptr && *home != '\0'
                              ? fs::path(home)
                              : fs::path(QDir::homePath().toStdString());
    return base / ".local" / "state" / kFolder;
}

fs::path ReadingJournal::fileOf(const fs::path& root, const JournalOwner& owner) {
    // The line breaks keep the parts apart: without them "ab" + "c" and "a" + "bc" would share one
    // file. Hashing gives a name of fixed length with no characters a path cannot hold, and does
    // not show the member's id in it. Changing this key leaves existing journals unfound.
    const std::string key = owner.serviceAddress + '\n' + owner.partnerId + '\n' + owner.memberId;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return root / ("journal-" + digest.toHex().toStdString() + ".json");
}

ReadingJournal::ReadingJournal(fs::path root, JournalOwner owner,
                               std::function<void()> beforeEachWrite)
    : root_(std::move(root)),
      owner_(std::move(owner)),
      file_(fileOf(root_, owner_)),
      beforeEachWrite_(std::move(beforeEachWrite)) {
    open();
    writer_ = std::thread(&ReadingJournal::writerLoop, this);
}

ReadingJournal::~ReadingJournal() {
    {
        const std::lock_guard lock(mutex_);
        // Ends the writer's waiting time, but not its work: it returns only once the last version
        // has been dealt with, so the join below includes the final write.
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

std::vector<JournalEntry> ReadingJournal::entries() const {
    const std::lock_guard lock(mutex_);
    std::vector<JournalEntry> all;
    // The copies come in the map's order, by id_baca as text: "10" stands before "9".
    all.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) {
        all.push_back(entry);
    }
    return all;
}

std::optional<JournalEntry> ReadingJournal::entry(const std::string& id_baca) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id_baca);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ReadingJournal::put(const JournalEntry& entry, Durability durability) {
    {
        const std::lock_guard lock(mutex_);
        // An entry with the same id_baca is replaced whole, so the caller must pass all its fields
        // and not only the changed ones.
        entries_.insert_or_assign(entry.id_baca, entry);
        ++version_;
    }
    // Called with the lock released, because schedule takes mutex_ itself and a std::mutex cannot
    // be locked twice by one thread.
    schedule(durability);
}

void ReadingJournal::remove(const std::string& id_baca, Durability durability) {
    {
        const std::lock_guard lock(mutex_);
        entries_.erase(id_baca);
        // Raised even when there was no such entry; that costs a write but changes nothing in the
        // file.
        ++version_;
    }
    schedule(durability);
}

std::vector<Bookmark> ReadingJournal::bookmarks(const std::string& id_konten) const {
    const std::lock_guard lock(mutex_);
    const auto found = bookmarks_.find(id_konten);
    return found == bookmarks_.end() ? std::vector<Bookmark>{} : found->second;
}

void ReadingJournal::setBookmarks(const std::string& id_konten, std::vector<Bookmark> bookmarks) {
    {
        const std::lock_guard lock(mutex_);
        // An empty list is stored as no record at all, or serialize would never find the journal
        // empty and its file would stay.
        if (bookmarks.empty()) {
            bookmarks_.erase(id_konten);
        } else {
            bookmarks_.insert_or_assign(id_konten, std::move(bookmarks));
        }
        ++version_;
    }
    schedule(Durability::Now);
}

void ReadingJournal::flush() {
    schedule(Durability::Synced);
}

std::string ReadingJournal::takeWarning() {
    const std::lock_guard lock(mutex_);
    // Reading empties it, so a warning is handed out once.
    return std::exchange(warning_, {});
}

void ReadingJournal::schedule(Durability durability) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = version_;
    if (writtenVersion_ >= target) {
        return;
    }
    if (durability == Durability::Soon) {
        changed_.notify_one();
        return;
    }
    urgent_ = true;
    changed_.notify_one();
    const auto onDisk = [&] { return writtenVersion_ >= target; };
    if (durability == Durability::Synced) {
        written_.wait(lock, onDisk);
    } else {
        // Past the bound the write goes on behind the caller; nothing is dropped.
        written_.wait_for(lock, kNowWait, onDisk);
    }
}

void ReadingJournal::warnOnce(std::string text) {
    const std::lock_guard lock(mutex_);
    // warned_ stays set after takeWarning, so a disk that keeps failing gives one warning per
    // journal object and not one for each write.
    if (!warned_) {
        warned_ = true;
        warning_ = std::move(text);
    }
}

void ReadingJournal::keepInMemory(std::string warning) {
    diskDisabled_ = true;
    warned_ = true;
    warning_ = std::move(warning);
}

// Runs before the writer starts, so nothing else touches the members yet.
void ReadingJournal::open() {
    const std::string name = file_.filename().string();
    try {
        folder_ = std::make_unique<JournalFolder>(root_);
    } catch (const JournalFolderUntrusted& untrusted) {
        keepInMemory("Catatan bacaan tidak dapat dibaca dan tidak dapat disisihkan: " +
                     root_.string() + " (" + untrusted.what() + ")");
        return;
    } catch (const JournalDiskError& failure) {
        // Reading finds nothing; the first write says why it cannot be kept.
        folderFailure_ = "Catatan bacaan tidak dapat disimpan: " + failure.code().message() + " (" +
                         failure.path.string() + ")";
        return;
    }
    try {
        folder_->lock(lockNameOf(file_));
    } catch (const JournalHeldElsewhere& held) {
        throw JournalInUse(held.what());
    } catch (const JournalFolderUntrusted& untrusted) {
        folder_.reset();
        keepInMemory("Catatan bacaan tidak dapat dibaca dan tidak dapat disisihkan: " +
                     (root_ / lockNameOf(file_)).string() + " (" + untrusted.what() + ")");
        return;
    } catch (const JournalDiskError&) {
        // A folder that refuses writes takes no new lock file: the journal is read, and every
        // write fails there as it would anyway.
    }
    folder_->removeStrays(name + ".tmp");
    load(name);
}

void ReadingJournal::load(const std::string& name) {
    FoundFile found = folder_->read(name, kJournalSizeLimit);
    if (found.kind == FoundFile::Kind::Absent) {
        return;
    }
    if (found.kind == FoundFile::Kind::Taken) {
        try {
            JournalContents contents = parseJournal(found.text, owner_);
            entries_ = std::move(contents.entries);
            bookmarks_ = std::move(contents.bookmarks);
            return;
        } catch (const std::exception&) {
            entries_.clear();
            bookmarks_.clear();
            try {
                found.setAsideAs = folder_->setAside(name);
                found.kind = FoundFile::Kind::SetAside;
            } catch (const JournalDiskError& failure) {
                found.kind = FoundFile::Kind::Stuck;
                found.reason = failure.code().message();
            }
        }
    }
    if (found.kind == FoundFile::Kind::Stuck) {
        // Writing now would replace what could not be read: this session keeps to memory.
        keepInMemory("Catatan bacaan tidak dapat dibaca dan tidak dapat disisihkan: " +
                     file_.string() + " (" + found.reason + ")");
        return;
    }
    warned_ = true;
    warning_ =
        "Catatan bacaan tidak dapat dibaca dan disimpan sebagai " + found.setAsideAs.string();
}

void ReadingJournal::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || version_ != writtenVersion_; });
        if (version_ == writtenVersion_) {
            return;  // stopping, with everything written
        }
        if (!urgent_ && !stopping_) {
            // A page turn: let the next few join this write.
            changed_.wait_for(lock, kCoalesceWindow, [this] { return urgent_ || stopping_; });
        }
        urgent_ = false;
        const std::uint64_t target = version_;
        const JournalContents snapshot{entries_, bookmarks_};
        lock.unlock();
        if (!diskDisabled_) {
            try {
                writeFile(serializeJournal(owner_, snapshot));
            } catch (const std::exception& failure) {
                // Serializing ran out of memory or similar: the same treatment as a full disk.
                warnOnce(std::string("Catatan bacaan tidak dapat disimpan: ") + failure.what());
            }
        }
        lock.lock();
        writtenVersion_ = target;
        written_.notify_all();
    }
}

// Replaces the file with `text` (removes it when `text` is empty); sets the warning when the disk
// refused.
void ReadingJournal::writeFile(const std::string& text) {
    if (beforeEachWrite_) {
        beforeEachWrite_();
    }
    if (!folder_) {
        warnOnce(folderFailure_);
        return;
    }
    const std::string name = file_.filename().string();
    try {
        if (text.empty()) {
            folder_->remove(name);
        } else {
            folder_->replace(name, text);
        }
    } catch (const JournalDiskError& failure) {
        warnOnce("Catatan bacaan tidak dapat disimpan: " + failure.code().message() + " (" +
                 failure.path.string() + ")");
    }
}

}  // namespace library
