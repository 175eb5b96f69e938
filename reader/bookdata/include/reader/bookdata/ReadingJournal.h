#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace library {

using Json = nlohmann::ordered_json;

// Whose journal it is: the service, the partner and the member. Never a token or a password.
struct JournalOwner {
    std::string serviceAddress;
    std::string partnerId;
    std::string memberId;
};

// What the member made in one loan, kept until the service has it.
struct JournalEntry {
    std::string id_baca;
    std::string id_konten;
    std::string judul;
    // The catalogue's page count, to keep a page within it when the entry is delivered later.
    int halaman_total = 0;
    // "0" or the address of the saved annotation document the loan was granted with.
    std::string file_anotasi = "0";
    // True once `annotations` holds the saved document's entries as well as the ones made in
    // this loan; false means only the entries made in this loan, to be appended to the saved
    // document fetched again.
    bool savedDocumentRead = false;
    int page_index = 0;
    Json annotations = Json::array();  // the "data" entries of the annotation document
    Json copiedTexts = Json::array();  // the "data" entries of the copied-text document
    // The return went out at least once; its answer may have been lost (a kill, a power cut).
    bool returnSent = false;
    // What the service has already taken.
    bool returned = false;
    bool annotationsSent = false;
    bool copiesSent = false;
    // The service refused the return or a document: kept for the member's next loan of the book.
    bool refused = false;
    std::string refusal;
};

// A page the member marked in a book, kept on this machine only.
struct Bookmark {
    int page = 0;  // page index, 0-based (the view's)
    std::string title;
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// How soon a change must be on disk.
enum class Durability {
    // Before the call returns (an annotation, a note, a copy).
    Now,
    // Within about two seconds (a page turn).
    Soon,
};

// The reading journal of one member: what each loan owes the service, and the member's bookmarks
// per book, which never leave this machine. One file per service address, partner and member
// under `root` (the XDG state folder), outside the data folder that the client deletes. The folder
// is 0700 and the file 0600. Every write replaces the whole file off the calling thread: a
// temporary file, fsync, rename, then fsync of the folder, so a crash or a power cut leaves the
// last whole journal. A journal that cannot be read is set aside under another name, never deleted,
// and the member starts with an empty one; one that cannot be written leaves reading working, in
// memory.
class ReadingJournal {
public:
    // $XDG_STATE_HOME, otherwise ~/.local/state, with the client's folder below it.
    static std::filesystem::path defaultRoot();
    // The file of this owner under `root`.
    static std::filesystem::path fileOf(const std::filesystem::path& root,
                                        const JournalOwner& owner);

    ReadingJournal(std::filesystem::path root, JournalOwner owner);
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
    void load();
    void schedule(Durability durability);
    void writerLoop();
    bool writeFile(const std::string& text);
    void warnOnce(std::string text);

    const std::filesystem::path root_;
    const JournalOwner owner_;
    const std::filesystem::path file_;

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
