/*
 * Keeps one owner's loan entries and bookmarks in memory and saves them as a whole from a
 * background thread. put, remove and setBookmarks change the maps under mutex_ and raise version_;
 * schedule then wakes the writer and, for Durability::Now, waits until writtenVersion_ has caught
 * up. The writer copies the state under the lock but serializes and writes without it, so callers
 * that only read are not held up by the disk. The constructor loads the file before the writer
 * starts. Load and save failures are not thrown to callers but kept as a warning for takeWarning.
 */
#include "reader/bookdata/ReadingJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

// The file is one JSON object: {"version":1,"owner":{...},"entries":[{...}, ...]}, each entry
// with every JournalEntry field under its own name, and, only while the member has any,
// "bookmarks":{"<id_konten>":[{"page":n,"title":"..."}, ...], ...}. A journal with no entries and
// no bookmarks has no file: the last removal deletes it (then syncs the folder), so no trace of a
// member stays on the machine once nothing is owed and nothing is marked.

namespace library {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A file with any other version is set aside on loading, so raising this number also puts away the
// journals already on disk.
constexpr int kFormatVersion = 1;
// How long the writer holds back a change that is not urgent, so that those following it share the
// write.
constexpr auto kCoalesceWindow = 1s;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// The file's shape is wrong; the journal is set aside.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The disk refused a step on `path`.
struct DiskError : std::system_error {
    DiskError(std::error_code code, const fs::path& where)
        : std::system_error(code, where.string()), path(where) {}
    fs::path path;
};

// Reads errno, so it must be called directly after the failed call, before another one can
// overwrite it.
[[noreturn]] void failWith(const fs::path& path) {
    throw DiskError(std::error_code(errno, std::generic_category()), path);
}

// Owns a descriptor and closes it once; copying is ruled out because two owners would close the
// same number twice. A negative value stands for a failed open and is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Closes now, so that an error of the last write shows.
    int close() noexcept { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

void writeAll(int fd, const std::string& text, const fs::path& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered, so each turn continues from `done`. A signal
        // that interrupts it before any byte is written is no error and the call is repeated.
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

// Makes a rename or removal inside the folder last through a power cut; syncing a file does not
// cover its name in the folder.
void syncFolder(const fs::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        failWith(folder);
    }
    // Some file systems cannot sync a folder at all; the rename is in place regardless.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        failWith(folder);
    }
}

// Creates the folder 0700 when missing; an existing one loses group and other bits only, so an
// owner's own choice (a read-only folder) stays.
void prepareFolder(const fs::path& folder) {
    std::error_code error;
    const bool created = fs::create_directories(folder, error);
    if (error) {
        throw DiskError(error, folder);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        failWith(folder);
    }
    // An existing folder is masked, not set: 0755 becomes 0700, and a read-only 0555 becomes 0500.
    const mode_t mode = created ? kFolderMode : (status.st_mode & kFolderMode);
    if ((status.st_mode & 07777) != mode && ::chmod(folder.c_str(), mode) != 0) {
        failWith(folder);
    }
}

// --- reading --------------------------------------------------------------------------------

const Json* field(const Json& object, const char* name) {
    // Missing and null count as the same, so in both cases the read functions below leave their
    // target at its default.
    const auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Lenient about the form, strict about the value: 12, 12.0 and "12" all give 12, while 12.5, "12a"
// and 3000000000 throw Unreadable.
int toInt(const Json& value, const char* name) {
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    } else if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        if (number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max() && std::floor(number) == number) {
            return static_cast<int>(number);
        }
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        int number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be used up. from_chars skips no spaces and takes no plus sign, so "
        // 12" and "+12" are refused as well.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return number;
        }
    }
    throw Unreadable(std::string(name) + " is not a whole number");
}

std::string toText(const Json& value, const char* name) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // An id stored as a number is taken as its digits: 42 reads as "42".
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.dump();
    }
    throw Unreadable(std::string(name) + " is not a text");
}

// An absent field is no error and the target keeps its value, so a file written before a field
// existed still loads. The other read functions work the same way.
void readInt(const Json& object, const char* name, int& target) {
    if (const Json* value = field(object, name)) {
        target = toInt(*value, name);
    }
}

void readText(const Json& object, const char* name, std::string& target) {
    if (const Json* value = field(object, name)) {
        target = toText(*value, name);
    }
}

void readBool(const Json& object, const char* name, bool& target) {
    if (const Json* value = field(object, name)) {
        if (!value->is_boolean()) {
            throw Unreadable(std::string(name) + " is not true or false");
        }
        target = value->get<bool>();
    }
}

void readArray(const Json& object, const char* name, Json& target) {
    if (const Json* value = field(object, name)) {
        if (!value->is_array()) {
            throw Unreadable(std::string(name) + " is not a list");
        }
        target = *value;
    }
}

JournalEntry entryFromJson(const Json& object) {
    // Only the loan's id is required, because it becomes the key in the map; the remaining fields
    // may be absent.
    if (!object.is_object() || field(object, "id_baca") == nullptr) {
        throw Unreadable("an entry without a loan");
    }
    JournalEntry entry;
    readText(object, "id_baca", entry.id_baca);
    readText(object, "id_konten", entry.id_konten);
    readText(object, "judul", entry.judul);
    readInt(object, "halaman_total", entry.halaman_total);
    readText(object, "file_anotasi", entry.file_anotasi);
    readBool(object, "savedDocumentRead", entry.savedDocumentRead);
    readInt(object, "page_index", entry.page_index);
    readArray(object, "annotations", entry.annotations);
    readArray(object, "copiedTexts", entry.copiedTexts);
    readBool(object, "returnSent", entry.returnSent);
    readBool(object, "returned", entry.returned);
    readBool(object, "annotationsSent", entry.annotationsSent);
    readBool(object, "copiesSent", entry.copiesSent);
    readBool(object, "refused", entry.refused);
    readText(object, "refusal", entry.refusal);
    return entry;
}

Bookmark bookmarkFromJson(const Json& object) {
    if (!object.is_object() || field(object, "page") == nullptr) {
        throw Unreadable("a bookmark without a page");
    }
    Bookmark bookmark;
    readInt(object, "page", bookmark.page);
    readText(object, "title", bookmark.title);
    return bookmark;
}

std::map<std::string, std::vector<Bookmark>> bookmarksFromJson(const Json& object) {
    if (!object.is_object()) {
        throw Unreadable("bookmarks is not an object");
    }
    std::map<std::string, std::vector<Bookmark>> books;
    for (const auto& [id_konten, list] : object.items()) {
        if (!list.is_array()) {
            throw Unreadable("the bookmarks of " + id_konten + " are not a list");
        }
        std::vector<Bookmark> marks;
        marks.reserve(list.size());
        for (const Json& item : list) {
            marks.push_back(bookmarkFromJson(item));
        }
        // An empty list is never written; reading one is the same as no record.
        if (!marks.empty()) {
            books.emplace(id_konten, std::move(marks));
        }
    }
    return books;
}

struct JournalContents {
    std::map<std::string, JournalEntry> entries;
    std::map<std::string, std::vector<Bookmark>> bookmarks;
};

// All or nothing: anything of the wrong shape throws Unreadable and the whole file is refused, so
// no half-read journal is later written over the full one.
JournalContents parseJournal(const std::string& text, const JournalOwner& owner) {
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        throw Unreadable("not a JSON object");
    }
    const Json* version = field(document, "version");
    if (version == nullptr || toInt(*version, "version") != kFormatVersion) {
        throw Unreadable("unknown version");
    }
    const Json* fileOwner = field(document, "owner");
    if (fileOwner == nullptr || !fileOwner->is_object()) {
        throw Unreadable("no owner");
    }
    JournalOwner found;
    readText(*fileOwner, "serviceAddress", found.serviceAddress);
    readText(*fileOwner, "partnerId", found.partnerId);
    readText(*fileOwner, "memberId", found.memberId);
    // The file name is already derived from the owner, but a file copied or renamed by hand would
    // otherwise show one member's loans to another.
    if (found.serviceAddress != owner.serviceAddress || found.partnerId != owner.partnerId ||
        found.memberId != owner.memberId) {
        throw Unreadable("another owner's journal");
    }
    std::map<std::string, JournalEntry> entries;
    if (const Json* list = field(document, "entries")) {
        if (!list->is_array()) {
            throw Unreadable("entries is not a list");
        }
        for (const Json& object : *list) {
            JournalEntry entry = entryFromJson(object);
            // Copied beforehand, because the entry is moved from in the call below while the id is
            // still needed as key and for the message.
            const std::string id = entry.id_baca;
            // Two entries of one loan cannot come from this writer: keep the bytes, not a guess.
            if (!entries.emplace(id, std::move(entry)).second) {
                throw Unreadable("two entries of loan " + id);
            }
        }
    }
    JournalContents contents{std::move(entries), {}};
    if (const Json* books = field(document, "bookmarks")) {
        contents.bookmarks = bookmarksFromJson(*books);
    }
    return contents;
}

// --- writing --------------------------------------------------------------------------------

Json entryToJson(const JournalEntry& entry) {
    // The names must match those in entryFromJson. A field written under another name would not
    // fail on loading; it would quietly return to its default.
    return Json{
        {"id_baca", entry.id_baca},
        {"id_konten", entry.id_konten},
        {"judul", entry.judul},
        {"halaman_total", entry.halaman_total},
        {"file_anotasi", entry.file_anotasi},
        {"savedDocumentRead", entry.savedDocumentRead},
        {"page_index", entry.page_index},
        {"annotations", entry.annotations},
        {"copiedTexts", entry.copiedTexts},
        {"returnSent", entry.returnSent},
        {"returned", entry.returned},
        {"annotationsSent", entry.annotationsSent},
        {"copiesSent", entry.copiesSent},
        {"refused", entry.refused},
        {"refusal", entry.refusal},
    };
}

Json bookmarksToJson(const std::map<std::string, std::vector<Bookmark>>& books) {
    Json object = Json::object();
    for (const auto& [id_konten, marks] : books) {
        Json list = Json::array();
        for (const Bookmark& mark : marks) {
            list.push_back(Json{{"page", mark.page}, {"title", mark.title}});
        }
        object[id_konten] = std::move(list);
    }
    return object;
}

// The whole journal as text; empty when there is nothing to keep.
std::string serialize(const JournalOwner& owner, const JournalContents& contents) {
    // The empty text tells writeFile to delete the file.
    if (contents.entries.empty() && contents.bookmarks.empty()) {
        return {};
    }
    // An explicit array, so that a journal holding only bookmarks still has [] for its entries and
    // not null.
    Json list = Json::array();
    for (const auto& [id, entry] : contents.entries) {
        list.push_back(entryToJson(entry));
    }
    Json document{
        {"version", kFormatVersion},
        {"owner",
         {{"serviceAddress", owner.serviceAddress},
          {"partnerId", owner.partnerId},
          {"memberId", owner.memberId}}},
        {"entries", std::move(list)},
    };
    // Left out when there are none, so a journal without bookmarks reads as before them.
    if (!contents.bookmarks.empty()) {
        document["bookmarks"] = bookmarksToJson(contents.bookmarks);
    }
    // Texts that are not UTF-8 are kept with replacement characters rather than losing the file.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path result = file;
    // += lengthens the file name itself; /= would make a path below it.
    result += suffix;
    return result;
}

// `<file>.unreadable-<UTC time>`, with a counter when that name is taken.
fs::path setAsideName(const fs::path& file) {
    const std::string stamp = QDateTime::currentDateTimeUtc()
                                  .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                  .toStdString();
    const fs::path first = withSuffix(file, ".unreadable-" + stamp);
    fs::path candidate = first;
    // symlink_status does not follow links, so a dangling one also counts as a taken name. The
    // names tried are the plain one, then -2, -3 and so on.
    for (int counter = 2; fs::exists(fs::symlink_status(candidate)); ++counter) {
        candidate = withSuffix(first, "-" + std::to_string(counter));
    }
    return candidate;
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

ReadingJournal::ReadingJournal(fs::path root, JournalOwner owner)
    : root_(std::move(root)), owner_(std::move(owner)), file_(fileOf(root_, owner_)) {
    // file_ is built from the members root_ and owner_, since the parameters are already moved
    // from. Members are initialised in order of declaration, so both must be declared before
    // file_.
    load();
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
    // Changes nothing itself: it waits for earlier changes made with Durability::Soon, and returns
    // at once when there are none unwritten.
    schedule(Durability::Now);
}

std::string ReadingJournal::takeWarning() {
    const std::lock_guard lock(mutex_);
    // Reading empties it, so a warning is handed out once.
    return std::exchange(warning_, {});
}

void ReadingJournal::schedule(Durability durability) {
    std::unique_lock lock(mutex_);
    // Another thread may have raised version_ since the caller's own change. The wait then covers
    // that change as well, which is harmless.
    const std::uint64_t target = version_;
    if (writtenVersion_ >= target) {
        return;
    }
    if (durability == Durability::Soon) {
        changed_.notify_one();
        return;
    }
    // Cuts short the writer's waiting time, so that the caller does not sit through it.
    urgent_ = true;
    changed_.notify_one();
    // Also returns when the write failed, as the writer moves writtenVersion_ on either way.
    // Coming back from here is therefore no proof that the data is on disk; takeWarning tells.
    written_.wait(lock, [&] { return writtenVersion_ >= target; });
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

// Runs before the writer starts, so nothing else touches the members yet.
void ReadingJournal::load() {
    std::error_code error;
    // Having no file is the ordinary state of a member with nothing to keep, so it gives no
    // warning.
    if (!fs::exists(fs::symlink_status(file_, error))) {
        return;
    }
    try {
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            // Thrown as Unreadable to share the handling below: a file that exists but cannot be
            // opened is set aside too.
            throw Unreadable("cannot be opened");
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (in.bad()) {
            throw Unreadable("cannot be read");
        }
        JournalContents contents = parseJournal(text, owner_);
        entries_ = std::move(contents.entries);
        bookmarks_ = std::move(contents.bookmarks);
        return;
    } catch (const std::exception&) {
        entries_.clear();
        bookmarks_.clear();
    }
    // Moved away, because the next write would replace the file and lose entries that might still
    // be recovered by hand.
    const fs::path aside = setAsideName(file_);
    fs::rename(file_, aside, error);
    if (error) {
        // Writing now would replace what could not be read: this session keeps to memory.
        diskDisabled_ = true;
        // Set directly, as load has the object to itself. It also keeps a later warnOnce from
        // replacing this message.
        warned_ = true;
        warning_ =
            "Catatan bacaan tidak dapat dibaca dan tidak dapat disisihkan: " + file_.string() +
            " (" + error.message() + ")";
        return;
    }
    try {
        // Makes the new name last before anything is written under the old one.
        syncFolder(root_);
    } catch (const std::exception&) {
        // The rename is done; a lost sync only brings the old name back after a power cut.
    }
    warned_ = true;
    warning_ = "Catatan bacaan tidak dapat dibaca dan disimpan sebagai " + aside.string();
}

void ReadingJournal::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a change made while the last write was
        // running is picked up even though its notification found nobody waiting.
        changed_.wait(lock, [this] { return stopping_ || version_ != writtenVersion_; });
        // stopping_ alone does not end the loop: with changes still unwritten it makes one more
        // pass.
        if (version_ == writtenVersion_) {
            return;  // stopping, with everything written
        }
        if (!urgent_ && !stopping_) {
            // A page turn: let the next few join this write.
            changed_.wait_for(lock, kCoalesceWindow, [this] { return urgent_ || stopping_; });
        }
        // Cleared under the lock, before the copy is taken. An urgent change that arrives during
        // the write sets it again, and the next pass then skips the waiting time.
        urgent_ = false;
        // Read after the waiting time, so changes made during it are included: versions 5, 6 and 7
        // within the second lead to one write with target 7. The copy below is made under the same
        // lock and so matches this number exactly.
        const std::uint64_t target = version_;
        const JournalContents snapshot{entries_, bookmarks_};
        lock.unlock();
        // With the disk disabled the write is skipped, but the version is still marked below, or a
        // caller with Durability::Now would wait for ever.
        if (!diskDisabled_) {
            try {
                writeFile(serialize(owner_, snapshot));
            } catch (const std::exception& failure) {
                // Serializing ran out of memory or similar: the same treatment as a full disk.
                warnOnce(std::string("Catatan bacaan tidak dapat disimpan: ") + failure.what());
            }
        }
        lock.lock();
        // The target and not version_, which may have grown while the lock was released; those
        // later changes must still count as unwritten.
        writtenVersion_ = target;
        // Several callers may be waiting for different versions, so all are woken and each tests
        // its own.
        written_.notify_all();
    }
}

// Replaces the file with `text` (removes it when `text` is empty). Returns false, with the
// warning set, when the disk refused.
bool ReadingJournal::writeFile(const std::string& text) {
    // Kept beside the real file, because rename replaces a file in one step only within one file
    // system. Whoever opens the journal, even after a crash, finds either the old text or the new
    // one, not a mixture.
    const fs::path temporary = withSuffix(file_, ".tmp");
    try {
        if (text.empty()) {
            if (::unlink(file_.c_str()) != 0) {
                // A missing file is already the wanted state, as when a journal that never had
                // content is flushed.
                if (errno == ENOENT) {
                    return true;
                }
                failWith(file_);
            }
            syncFolder(root_);
            return true;
        }
        prepareFolder(root_);
        // O_NOFOLLOW makes the open fail when the temporary name is a symbolic link, so the text
        // is not written into whatever it points to.
        FileDescriptor fd(::open(temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode));
        if (!fd.valid()) {
            failWith(temporary);
        }
        // A stray temporary file from an earlier run keeps its mode through O_TRUNC; the umask
        // trims the one just created.
        if (::fchmod(fd.get(), kFileMode) != 0) {
            failWith(temporary);
        }
        writeAll(fd.get(), text, temporary);
        // Must come before the rename. Otherwise a power cut could leave the final name pointing
        // at a file whose contents had not reached the disk, with the old journal already gone.
        if (::fsync(fd.get()) != 0) {
            failWith(temporary);
        }
        // Some file systems report a failed write only on closing, so this too is checked while
        // the old journal is still in place.
        if (fd.close() != 0) {
            failWith(temporary);
        }
        if (::rename(temporary.c_str(), file_.c_str()) != 0) {
            failWith(temporary);
        }
        // The new file already has its name here; a failure now gives the warning but does not
        // bring the old text back.
        syncFolder(root_);
        return true;
    } catch (const DiskError& failure) {
        ::unlink(temporary.c_str());
        // The error code was captured when the exception was made, so the unlink above cannot
        // change the message through errno.
        warnOnce("Catatan bacaan tidak dapat disimpan: " + failure.code().message() + " (" +
                 failure.path.string() + ")");
        return false;
    }
}

}  // namespace library
