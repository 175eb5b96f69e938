// The reading journal on real files: what survives a new journal object, when a change is on
// disk, the modes, what the file holds, what happens to a file that cannot be read or a folder
// that cannot be written, what is found in the journal's place that the member cannot trust, and
// one journal object per member at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reader/bookdata/ReadingJournal.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const JournalOwner kOwner{"http://127.0.0.1:8765", "517", "anggota@example.id"};

const std::set<std::string> kEntryKeys = {
    "id_baca",           "id_konten",       "judul",       "halaman_total", "file_anotasi",
    "savedDocumentRead", "page_index",      "annotations", "copiedTexts",   "returnSent",
    "returned",          "annotationsSent", "copiesSent",  "refused",       "refusal"};

// Every field away from its default, so a field that is not kept shows.
JournalEntry fullEntry(const std::string& id) {
    JournalEntry entry;
    entry.id_baca = id;
    entry.id_konten = "k-" + id;
    entry.judul = "Sejarah Nusantara \u2014 Jilid \u00e9";
    entry.halaman_total = 321;
    entry.file_anotasi = "https://files.example/anotasi/" + id + ".json";
    entry.savedDocumentRead = true;
    entry.page_index = 17;
    entry.annotations =
        Json::array({{{"page", 3}, {"type", "RECTANGLE"}, {"box", {1.5, 2.25, 30, 40}}},
                     {{"page", 9}, {"type", "NOTE"}, {"text", "baris\nkedua \"kutip\""}}});
    entry.copiedTexts = Json::array({{{"page", 4}, {"text", "kutipan"}}});
    entry.returnSent = true;
    entry.returned = true;
    entry.annotationsSent = true;
    entry.copiesSent = true;
    entry.refused = true;
    entry.refusal = "Peminjaman tidak ditemukan";
    return entry;
}

void expectSameEntry(const JournalEntry& actual, const JournalEntry& expected) {
    SCOPED_TRACE(expected.id_baca);
    EXPECT_EQ(actual.id_baca, expected.id_baca);
    EXPECT_EQ(actual.id_konten, expected.id_konten);
    EXPECT_EQ(actual.judul, expected.judul);
    EXPECT_EQ(actual.halaman_total, expected.halaman_total);
    EXPECT_EQ(actual.file_anotasi, expected.file_anotasi);
    EXPECT_EQ(actual.savedDocumentRead, expected.savedDocumentRead);
    EXPECT_EQ(actual.page_index, expected.page_index);
    EXPECT_EQ(actual.annotations, expected.annotations);
    EXPECT_EQ(actual.copiedTexts, expected.copiedTexts);
    EXPECT_EQ(actual.returnSent, expected.returnSent);
    EXPECT_EQ(actual.returned, expected.returned);
    EXPECT_EQ(actual.annotationsSent, expected.annotationsSent);
    EXPECT_EQ(actual.copiesSent, expected.copiesSent);
    EXPECT_EQ(actual.refused, expected.refused);
    EXPECT_EQ(actual.refusal, expected.refusal);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Json readJson(const fs::path& path) {
    return Json::parse(readBytes(path), nullptr, false);
}

// The entry of `id` in the file as it is on disk, if any.
std::optional<Json> entryOnDisk(const fs::path& file, const std::string& id) {
    const Json document = readJson(file);
    if (!document.is_object() || !document.contains("entries")) {
        return std::nullopt;
    }
    for (const Json& entry : document["entries"]) {
        if (entry.value("id_baca", "") == id) {
            return entry;
        }
    }
    return std::nullopt;
}

unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.insert(key);
    }
    return keys;
}

std::vector<fs::path> setAsideFiles(const fs::path& file) {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + ".unreadable-";
    for (const auto& item : fs::directory_iterator(file.parent_path())) {
        if (item.path().filename().string().starts_with(prefix)) {
            found.push_back(item.path());
        }
    }
    return found;
}

// Sees every file renamed into a folder, as the journal's writes end.
class RenameWatch {
public:
    explicit RenameWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO), 0);
    }
    ~RenameWatch() { ::close(fd_); }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // Waits for renames onto `name` until `done()` holds or `deadline` passes; false on time-out.
    template <typename Done>
    bool waitFor(const std::string& name, std::chrono::steady_clock::time_point deadline,
                 Done done) {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) {
                return false;
            }
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
                readEvents(name);
            }
        }
        return true;
    }
    int renamesOnto() const { return renames_; }

private:
    void readEvents(const std::string& name) {
        alignas(inotify_event) std::array<char, 4096> buffer{};
        ssize_t length = 0;
        while ((length = ::read(fd_, buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && name == event->name) {
                    ++renames_;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    int renames_ = 0;
};

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

class ScopedVariable {
public:
    explicit ScopedVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class ReadingJournalTest : public ::testing::Test {
protected:
    ReadingJournalTest() {
        std::string pattern = (IsolatedEnvironment::current().root() / "journal-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        root = scratch / "state" / "library-client";
        file = ReadingJournal::fileOf(root, kOwner);
        lockName = file.stem().string() + ".lock";
    }
    ~ReadingJournalTest() override {
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, ignored);
        fs::remove_all(scratch, ignored);
    }

    fs::path scratch;
    fs::path root;
    fs::path file;
    std::string lockName;  // beside the file while a journal object holds it
};

TEST(ReadingJournalPlace, DefaultRootIsTheXdgStateFolderOrTheHomeStateFolder) {
    const ScopedVariable state("XDG_STATE_HOME");
    const ScopedVariable home("HOME");
    home.set("/home/anggota");
    struct Case {
        std::optional<std::string> stateHome;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"/var/tmp/state", "/var/tmp/state/library-client"},
        {"relative/state", "/home/anggota/.local/state/library-client"},
        {"", "/home/anggota/.local/state/library-client"},
        {std::nullopt, "/home/anggota/.local/state/library-client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateHome.value_or("(unset)"));
        state.set(c.stateHome);
        EXPECT_EQ(ReadingJournal::defaultRoot(), c.expected);
    }
}

TEST(ReadingJournalPlace, FileIsNamedByTheHashOfServicePartnerAndMember) {
    // SHA-256 of "http://127.0.0.1:8765\n517\nanggota@example.id", by sha256sum: a journal keeps
    // its name across versions of the client.
    EXPECT_EQ(ReadingJournal::fileOf("/s", kOwner),
              fs::path("/s/journal-7948f134d8781b315c9213ffbee94a6b38861510065541908806438e211643bd"
                       ".json"));
    const std::vector<JournalOwner> others = {
        {"http://127.0.0.1:8766", kOwner.partnerId, kOwner.memberId},
        {kOwner.serviceAddress, "518", kOwner.memberId},
        {kOwner.serviceAddress, kOwner.partnerId, "anggota2@example.id"},
    };
    std::set<fs::path> files = {ReadingJournal::fileOf("/s", kOwner)};
    for (const JournalOwner& other : others) {
        const fs::path path = ReadingJournal::fileOf("/s", other);
        EXPECT_EQ(path.filename().string().find("anggota"), std::string::npos) << path;
        files.insert(path);
    }
    EXPECT_EQ(files.size(), others.size() + 1);
}

TEST_F(ReadingJournalTest, EveryFieldSurvivesANewJournalInLoanIdOrder) {
    const std::vector<std::string> ids = {"b-9", "b-10", "b-2", "gone"};
    {
        ReadingJournal journal(root, kOwner);
        for (const std::string& id : ids) {
            journal.put(fullEntry(id), Durability::Soon);
        }
        JournalEntry later = fullEntry("b-2");
        later.page_index = 18;
        later.annotations.push_back({{"page", 18}, {"type", "PEN"}});
        journal.put(later, Durability::Soon);
        journal.remove("gone", Durability::Soon);
        ASSERT_EQ(journal.file(), file);
        EXPECT_EQ(journal.takeWarning(), "");
    }
    ReadingJournal reopened(root, kOwner);
    const std::vector<JournalEntry> entries = reopened.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id_baca, "b-10");
    EXPECT_EQ(entries[1].id_baca, "b-2");
    EXPECT_EQ(entries[2].id_baca, "b-9");
    expectSameEntry(entries[0], fullEntry("b-10"));
    expectSameEntry(entries[2], fullEntry("b-9"));
    EXPECT_EQ(entries[1].page_index, 18);
    EXPECT_EQ(entries[1].annotations.size(), 3u);
    ASSERT_TRUE(reopened.entry("b-9").has_value());
    expectSameEntry(*reopened.entry("b-9"), fullEntry("b-9"));
    EXPECT_FALSE(reopened.entry("gone").has_value());
    EXPECT_EQ(reopened.takeWarning(), "");
}

TEST_F(ReadingJournalTest, NowIsOnDiskWhenTheCallReturns) {
    ReadingJournal journal(root, kOwner);
    JournalEntry entry = fullEntry("b-1");
    for (int page = 1; page <= 3; ++page) {
        entry.page_index = page;
        journal.put(entry, Durability::Now);
        const std::optional<Json> onDisk = entryOnDisk(file, "b-1");
        ASSERT_TRUE(onDisk.has_value()) << page;
        EXPECT_EQ((*onDisk)["page_index"], page);
    }
    // A page turn waiting for its write goes out with the next annotation.
    journal.put(fullEntry("b-2"), Durability::Soon);
    entry.annotations.push_back({{"page", 3}, {"type", "HIGHLIGHT"}});
    journal.put(entry, Durability::Now);
    EXPECT_TRUE(entryOnDisk(file, "b-2").has_value());
    EXPECT_EQ((*entryOnDisk(file, "b-1"))["annotations"], entry.annotations);

    journal.remove("b-2", Durability::Now);
    EXPECT_FALSE(entryOnDisk(file, "b-2").has_value());
    EXPECT_TRUE(entryOnDisk(file, "b-1").has_value());
    EXPECT_EQ(journal.takeWarning(), "");
}

TEST_F(ReadingJournalTest, SoonJoinsABurstOfPageTurnsIntoOneWriteWithinTwoSeconds) {
    fs::create_directories(root);
    RenameWatch watch(root);
    const std::string name = file.filename().string();
    ReadingJournal journal(root, kOwner);
    JournalEntry entry = fullEntry("b-1");
    constexpr int kTurns = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int page = 1; page <= kTurns; ++page) {
        entry.page_index = page;
        journal.put(entry, Durability::Soon);
        // A member turning pages quickly: each turn a moment after the last, long enough for a
        // write of its own if page turns were not joined.
        watch.waitFor(name, std::chrono::steady_clock::now() + 40ms, [] { return false; });
    }
    const bool landed = watch.waitFor(name, start + 2s, [&] {
        const std::optional<Json> onDisk = entryOnDisk(file, "b-1");
        return onDisk && (*onDisk)["page_index"] == kTurns;
    });
    EXPECT_TRUE(landed) << "the page turns were not on disk within 2 s";
    EXPECT_EQ(watch.renamesOnto(), 1);
}

TEST_F(ReadingJournalTest, WhatIsQueuedIsWrittenByFlushAndByTheDestructor) {
    {
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Soon);
        journal.flush();
        EXPECT_TRUE(entryOnDisk(file, "b-1").has_value());
        journal.put(fullEntry("b-2"), Durability::Soon);
    }
    EXPECT_TRUE(entryOnDisk(file, "b-2").has_value());
}

TEST_F(ReadingJournalTest, EmptyJournalLeavesNoFile) {
    {
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Now);
        ASSERT_TRUE(fs::exists(file));
        journal.remove("b-1", Durability::Now);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(namesIn(root), std::set<std::string>{lockName});
        EXPECT_EQ(journal.takeWarning(), "");
    }
    EXPECT_TRUE(namesIn(root).empty());
}

TEST_F(ReadingJournalTest, FolderAndFileAreOwnerOnlyWhateverTheUmask) {
    const ScopedUmask open(0);
    struct Case {
        const char* name;
        bool existingOpenFolder;  // 0755, with a stray 0644 temporary file inside
    };
    for (const Case c : {Case{"new folder", false}, Case{"existing open folder", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch / "state");
        if (c.existingOpenFolder) {
            fs::create_directories(root);
            fs::permissions(root, static_cast<fs::perms>(0755));
            const fs::path stray = fs::path(file) += ".tmp";
            writeBytes(stray, "{");
            fs::permissions(stray, static_cast<fs::perms>(0644));
        }
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Now);
        EXPECT_EQ(modeOf(root), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(root / lockName), 0600u);
        EXPECT_EQ(namesIn(root), (std::set<std::string>{file.filename().string(), lockName}));
    }
}

TEST_F(ReadingJournalTest, FileHoldsTheDeclaredFieldsOnlyAndItsNameHidesTheMember) {
    ReadingJournal journal(root, kOwner);
    journal.put(fullEntry("b-1"), Durability::Now);
    const Json document = readJson(file);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(keysOf(document), (std::set<std::string>{"version", "owner", "entries"}));
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(keysOf(document["owner"]),
              (std::set<std::string>{"serviceAddress", "partnerId", "memberId"}));
    EXPECT_EQ(document["owner"]["memberId"], kOwner.memberId);
    ASSERT_EQ(document["entries"].size(), 1u);
    EXPECT_EQ(keysOf(document["entries"][0]), kEntryKeys);
    EXPECT_EQ(file.filename().string().find(kOwner.memberId), std::string::npos);
}

TEST_F(ReadingJournalTest, TwoOwnersKeepTwoFilesAndNeverSeeEachOthersEntries) {
    const JournalOwner other{kOwner.serviceAddress, kOwner.partnerId, "lain@example.id"};
    {
        ReadingJournal first(root, kOwner);
        ReadingJournal second(root, other);
        first.put(fullEntry("b-1"), Durability::Now);
        second.put(fullEntry("b-2"), Durability::Now);
        EXPECT_NE(first.file(), second.file());
        EXPECT_FALSE(first.entry("b-2").has_value());
        EXPECT_FALSE(second.entry("b-1").has_value());
    }
    EXPECT_EQ(namesIn(root).size(), 2u);
    ReadingJournal first(root, kOwner);
    ReadingJournal second(root, other);
    ASSERT_EQ(first.entries().size(), 1u);
    EXPECT_EQ(first.entries()[0].id_baca, "b-1");
    ASSERT_EQ(second.entries().size(), 1u);
    EXPECT_EQ(second.entries()[0].id_baca, "b-2");
    EXPECT_EQ(first.takeWarning() + second.takeWarning(), "");
}

// The bookmarks of `id_konten` as they are on disk, if the file holds any.
std::optional<Json> bookmarksOnDisk(const fs::path& file, const std::string& id_konten) {
    const Json document = readJson(file);
    if (!document.is_object() || !document.contains("bookmarks") ||
        !document["bookmarks"].contains(id_konten)) {
        return std::nullopt;
    }
    return document["bookmarks"][id_konten];
}

TEST_F(ReadingJournalTest, BookmarksAreOnDiskAtOnceAndSurviveANewJournalInTheOrderAdded) {
    const std::vector<Bookmark> history = {{40, "Bab 3 \u2014 Kerajaan Sriwijaya"},
                                           {2, "Pendahuluan"},
                                           {17, "\u65e5\u672c \U0001F4D6"}};
    const std::vector<Bookmark> poems = {{0, "baris \"kutip\"\nkedua"}};
    {
        ReadingJournal journal(root, kOwner);
        journal.setBookmarks("k-sejarah", {{5, "dibuang"}});
        journal.setBookmarks("k-sejarah", history);
        journal.setBookmarks("k-puisi", poems);
        // Durability::Now: the file holds them before anything else is asked.
        const std::optional<Json> onDisk = bookmarksOnDisk(file, "k-sejarah");
        ASSERT_TRUE(onDisk.has_value());
        ASSERT_EQ(onDisk->size(), history.size());
        EXPECT_EQ((*onDisk)[0], (Json{{"page", 40}, {"title", history[0].title}}));
        EXPECT_EQ(journal.bookmarks("k-sejarah"), history);
        EXPECT_EQ(journal.takeWarning(), "");
    }
    ReadingJournal reopened(root, kOwner);
    EXPECT_EQ(reopened.bookmarks("k-sejarah"), history);
    EXPECT_EQ(reopened.bookmarks("k-puisi"), poems);
    EXPECT_TRUE(reopened.bookmarks("k-lain").empty());
    EXPECT_TRUE(reopened.entries().empty());
    EXPECT_EQ(reopened.takeWarning(), "");
}

TEST_F(ReadingJournalTest, BookmarkTitleThatIsNotUtf8KeepsTheFileWithAReplacement) {
    {
        ReadingJournal journal(root, kOwner);
        journal.setBookmarks("k-1", {{3, "rusak \xc3\x28 akhir"}});
        EXPECT_EQ(journal.takeWarning(), "");
    }
    ReadingJournal reopened(root, kOwner);
    EXPECT_EQ(reopened.takeWarning(), "");
    EXPECT_EQ(reopened.bookmarks("k-1"), (std::vector<Bookmark>{{3, "rusak \uFFFD( akhir"}}));
}

TEST_F(ReadingJournalTest, FileGoesOnlyWhenNeitherEntriesNorBookmarksAreLeft) {
    struct Case {
        const char* name;
        bool lastEntryGoesFirst;
    };
    for (const Case c : {Case{"entries go first", true}, Case{"bookmarks go first", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Now);
        journal.setBookmarks("k-1", {{4, "satu"}});
        journal.setBookmarks("k-2", {{9, "dua"}});
        if (c.lastEntryGoesFirst) {
            journal.remove("b-1", Durability::Now);
            ASSERT_TRUE(fs::exists(file));
            EXPECT_TRUE(readJson(file)["entries"].empty());
            journal.setBookmarks("k-1", {});
            ASSERT_TRUE(fs::exists(file));
            EXPECT_FALSE(bookmarksOnDisk(file, "k-1").has_value());
            EXPECT_TRUE(bookmarksOnDisk(file, "k-2").has_value());
            journal.setBookmarks("k-2", {});
        } else {
            journal.setBookmarks("k-1", {});
            journal.setBookmarks("k-2", {});
            ASSERT_TRUE(fs::exists(file));
            EXPECT_FALSE(readJson(file).contains("bookmarks"));
            journal.remove("b-1", Durability::Now);
        }
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(namesIn(root), std::set<std::string>{lockName});
        EXPECT_EQ(journal.takeWarning(), "");
    }
}

TEST_F(ReadingJournalTest, AnotherMemberSeesNoneOfTheBookmarks) {
    const JournalOwner other{kOwner.serviceAddress, kOwner.partnerId, "lain@example.id"};
    {
        ReadingJournal mine(root, kOwner);
        mine.setBookmarks("k-1", {{4, "punyaku"}});
    }
    ReadingJournal theirs(root, other);
    EXPECT_TRUE(theirs.bookmarks("k-1").empty());
    theirs.setBookmarks("k-1", {{8, "punya dia"}});
    EXPECT_NE(theirs.file(), file);
    ReadingJournal mine(root, kOwner);
    EXPECT_EQ(mine.bookmarks("k-1"), (std::vector<Bookmark>{{4, "punyaku"}}));
    EXPECT_EQ(mine.takeWarning() + theirs.takeWarning(), "");
}

TEST_F(ReadingJournalTest, JournalWrittenBeforeBookmarksReadsAndIsWrittenBackByteForByte) {
    // A journal as it was written before bookmarks existed, byte for byte.
    const std::string before =
        R"({"version":1,"owner":{"serviceAddress":"http://127.0.0.1:8765","partnerId":"517",)"
        R"("memberId":"anggota@example.id"},"entries":[{"id_baca":"b-1","id_konten":"k-1",)"
        R"("judul":"Buku","halaman_total":10,"file_anotasi":"0","savedDocumentRead":false,)"
        R"("page_index":2,"annotations":[],"copiedTexts":[],"returnSent":false,)"
        R"("returned":false,"annotationsSent":false,"copiesSent":false,"refused":false,)"
        R"("refusal":""}]})"
        "\n";
    fs::create_directories(root);
    writeBytes(file, before);
    ReadingJournal journal(root, kOwner);
    EXPECT_EQ(journal.takeWarning(), "");
    ASSERT_TRUE(journal.entry("b-1").has_value());
    EXPECT_EQ(journal.entry("b-1")->page_index, 2);
    EXPECT_TRUE(journal.bookmarks("k-1").empty());

    journal.setBookmarks("k-1", {{6, "Catatan"}});
    EXPECT_TRUE(bookmarksOnDisk(file, "k-1").has_value());
    EXPECT_TRUE(entryOnDisk(file, "b-1").has_value());
    journal.setBookmarks("k-1", {});
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(ReadingJournalTest, UnreadableFileIsSetAsideIntactWithOneWarningAndAnEmptyStart) {
    const std::string owner = R"("owner":{"serviceAddress":"http://127.0.0.1:8765",)"
                              R"("partnerId":"517","memberId":"anggota@example.id"})";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", std::string("\x00\xff\x13 not json", 12)},
        {"torn write", R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1","jud)"},
        {"another owner",
         R"({"version":1,"owner":{"serviceAddress":"http://127.0.0.1:8765","partnerId":"517",)"
         R"("memberId":"lain@example.id"},"entries":[{"id_baca":"b-1"}]})"},
        {"no owner", R"({"version":1,"entries":[]})"},
        {"a list", R"([{"id_baca":"b-1"}])"},
        {"newer version", R"({"version":2,)" + owner + R"(,"entries":[]})"},
        {"entries not a list", R"({"version":1,)" + owner + R"(,"entries":{"b-1":{}}})"},
        {"entry without a loan", R"({"version":1,)" + owner + R"(,"entries":[{"judul":"x"}]})"},
        {"page not a number",
         R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1","page_index":"tiga"}]})"},
        {"flag not a flag",
         R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1","returned":"ya"}]})"},
        {"two entries of a loan",
         R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1"},{"id_baca":"b-1"}]})"},
        {"not UTF-8", R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1","judul":")" +
                          "\xc3\x28" + R"("}]})"},
        {"bookmarks a list",
         R"({"version":1,)" + owner + R"(,"entries":[],"bookmarks":[{"page":1,"title":"x"}]})"},
        {"a book's bookmarks not a list",
         R"({"version":1,)" + owner + R"(,"entries":[],"bookmarks":{"k-1":{"page":1}}})"},
        {"bookmark without a page",
         R"({"version":1,)" + owner + R"(,"entries":[],"bookmarks":{"k-1":[{"title":"x"}]}})"},
        {"bookmark page not a number",
         R"({"version":1,)" + owner +
             R"(,"entries":[],"bookmarks":{"k-1":[{"page":"satu","title":"x"}]}})"},
        {"bookmark title not a text",
         R"({"version":1,)" + owner +
             R"(,"entries":[],"bookmarks":{"k-1":[{"page":1,"title":{"a":1}}]}})"},
        {"bookmark not an object",
         R"({"version":1,)" + owner + R"(,"entries":[],"bookmarks":{"k-1":[3]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root);
        writeBytes(file, c.bytes);
        {
            ReadingJournal journal(root, kOwner);
            EXPECT_TRUE(journal.entries().empty());
            EXPECT_TRUE(journal.bookmarks("k-1").empty());
            const std::vector<fs::path> aside = setAsideFiles(file);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readBytes(aside[0]), c.bytes);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(
                journal.takeWarning(),
                "Catatan bacaan tidak dapat dibaca dan disimpan sebagai " + aside[0].string());
            EXPECT_EQ(journal.takeWarning(), "");
            journal.put(fullEntry("b-7"), Durability::Now);
        }
        // The fresh journal is whole, and the set-aside one untouched beside it.
        ReadingJournal reopened(root, kOwner);
        ASSERT_EQ(reopened.entries().size(), 1u);
        EXPECT_EQ(reopened.entries()[0].id_baca, "b-7");
        EXPECT_EQ(reopened.takeWarning(), "");
        ASSERT_EQ(setAsideFiles(file).size(), 1u);
        EXPECT_EQ(readBytes(setAsideFiles(file)[0]), c.bytes);
    }
}

TEST_F(ReadingJournalTest, SecondUnreadableFileNeverReplacesTheFirstSetAside) {
    fs::create_directories(root);
    const std::vector<std::string> contents = {"first {", "second {", "third {"};
    for (const std::string& bytes : contents) {
        writeBytes(file, bytes);
        ReadingJournal journal(root, kOwner);
        EXPECT_NE(journal.takeWarning(), "");
    }
    std::set<std::string> kept;
    for (const fs::path& aside : setAsideFiles(file)) {
        kept.insert(readBytes(aside));
    }
    EXPECT_EQ(kept, std::set<std::string>(contents.begin(), contents.end()));
}

TEST_F(ReadingJournalTest, ReadingToleratesMissingFieldsAndNumbersAsText) {
    fs::create_directories(root);
    writeBytes(file,
               R"({"version":"1","owner":{"serviceAddress":"http://127.0.0.1:8765",)"
               R"("partnerId":517,"memberId":"anggota@example.id"},"entries":[)"
               R"({"id_baca":"b-1","page_index":"12","halaman_total":40.0,"annotations":null},)"
               R"({"id_baca":2,"id_konten":99,"refused":true,"extra":"ignored"}]})");
    ReadingJournal journal(root, kOwner);
    EXPECT_EQ(journal.takeWarning(), "");
    const std::optional<JournalEntry> first = journal.entry("b-1");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->page_index, 12);
    EXPECT_EQ(first->halaman_total, 40);
    const JournalEntry defaults;
    EXPECT_EQ(first->file_anotasi, defaults.file_anotasi);
    EXPECT_EQ(first->annotations, Json::array());
    EXPECT_EQ(first->copiedTexts, Json::array());
    EXPECT_FALSE(first->returned);
    const std::optional<JournalEntry> second = journal.entry("2");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->id_konten, "99");
    EXPECT_TRUE(second->refused);
    EXPECT_EQ(second->page_index, defaults.page_index);
}

TEST_F(ReadingJournalTest, StrayTemporaryFileOfACrashedWriteLeavesTheLastWholeJournal) {
    {
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Now);
    }
    const std::string whole = readBytes(file);
    const fs::path temporary = fs::path(file) += ".tmp";
    writeBytes(temporary, whole.substr(0, whole.size() / 2));

    ReadingJournal journal(root, kOwner);
    EXPECT_EQ(journal.takeWarning(), "");
    ASSERT_TRUE(journal.entry("b-1").has_value());
    expectSameEntry(*journal.entry("b-1"), fullEntry("b-1"));
    EXPECT_EQ(readBytes(file), whole);
    EXPECT_TRUE(setAsideFiles(file).empty());

    journal.put(fullEntry("b-2"), Durability::Now);
    EXPECT_TRUE(entryOnDisk(file, "b-1").has_value());
    EXPECT_TRUE(entryOnDisk(file, "b-2").has_value());
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(ReadingJournalTest, UnwritableFolderKeepsTheJournalInMemoryAndWarnsOnce) {
    {
        ReadingJournal journal(root, kOwner);
        journal.put(fullEntry("b-1"), Durability::Now);
    }
    const std::string lastWhole = readBytes(file);
    fs::permissions(root, static_cast<fs::perms>(0500));
    if (std::ofstream(root / "probe")) {
        GTEST_SKIP() << "this user writes into a read-only folder (root)";
    }

    ReadingJournal journal(root, kOwner);
    ASSERT_TRUE(journal.entry("b-1").has_value());
    JournalEntry entry = fullEntry("b-1");
    entry.page_index = 99;
    journal.put(entry, Durability::Now);  // returns although the write failed
    journal.put(fullEntry("b-2"), Durability::Soon);
    journal.flush();
    const std::string warning = journal.takeWarning();
    EXPECT_TRUE(warning.starts_with("Catatan bacaan tidak dapat disimpan: ")) << warning;
    EXPECT_EQ(journal.entry("b-1")->page_index, 99);
    EXPECT_TRUE(journal.entry("b-2").has_value());
    journal.remove("b-2", Durability::Now);
    EXPECT_FALSE(journal.entry("b-2").has_value());
    EXPECT_EQ(journal.takeWarning(), "");
    EXPECT_EQ(readBytes(file), lastWhole);
}

TEST_F(ReadingJournalTest, UnreadableFileInAnUnwritableFolderIsNeitherSetAsideNorReplaced) {
    fs::create_directories(root);
    writeBytes(file, "garbage");
    fs::permissions(root, static_cast<fs::perms>(0500));
    if (std::ofstream(root / "probe")) {
        GTEST_SKIP() << "this user writes into a read-only folder (root)";
    }
    ReadingJournal journal(root, kOwner);
    EXPECT_TRUE(journal.entries().empty());
    EXPECT_NE(journal.takeWarning(), "");
    journal.put(fullEntry("b-1"), Durability::Now);
    fs::permissions(root, fs::perms::owner_all);
    journal.put(fullEntry("b-2"), Durability::Now);
    EXPECT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(readBytes(file), "garbage");
    EXPECT_EQ(journal.takeWarning(), "");
}

TEST_F(ReadingJournalTest, CallersOnSeveralThreadsWhileTheWriterRuns) {
    constexpr int kPerThread = 50;
    {
        ReadingJournal journal(root, kOwner);
        std::vector<std::thread> callers;
        for (int thread = 0; thread < 2; ++thread) {
            callers.emplace_back([&journal, thread] {
                for (int i = 0; i < kPerThread; ++i) {
                    JournalEntry entry =
                        fullEntry("t" + std::to_string(thread) + "-" + std::to_string(i));
                    journal.put(entry, i % 10 == 0 ? Durability::Now : Durability::Soon);
                    EXPECT_TRUE(journal.entry(entry.id_baca).has_value());
                    EXPECT_GE(journal.entries().size(), static_cast<std::size_t>(i + 1));
                }
            });
        }
        for (std::thread& caller : callers) {
            caller.join();
        }
    }
    ReadingJournal reopened(root, kOwner);
    EXPECT_EQ(reopened.entries().size(), 2u * kPerThread);
}

// --- what is found in the journal's place ------------------------------------------------------

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr auto kNoHang = 5s;

// A valid journal of kOwner with one entry, written by a journal object at `folder`.
std::string writeJournalAt(const fs::path& folder, const std::string& id) {
    {
        ReadingJournal journal(folder, kOwner);
        journal.put(fullEntry(id), Durability::Now);
    }
    return readBytes(ReadingJournal::fileOf(folder, kOwner));
}

// Constructs the journal on a thread of its own; a construction stuck on `fifo` past kNoHang is
// freed by opening the FIFO's other end, so a hang fails the test instead of stopping it.
std::unique_ptr<ReadingJournal> openWithin(const fs::path& root, const fs::path& fifo = {}) {
    auto opening = std::async(std::launch::async,
                              [root] { return std::make_unique<ReadingJournal>(root, kOwner); });
    if (opening.wait_for(kNoHang) == std::future_status::timeout) {
        ADD_FAILURE() << "the journal blocked on what it found";
        if (!fifo.empty()) {
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
    }
    return opening.get();
}

std::vector<fs::path> namesBeginning(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().filename().string().starts_with(prefix)) {
            found.push_back(item.path());
        }
    }
    return found;
}

TEST_F(ReadingJournalTest, FolderThatIsALinkOrAnotherUsersIsNeverFollowedNorWritten) {
    const fs::path elsewhere = scratch / "elsewhere" / "library-client";
    struct Case {
        const char* name;
        bool link;  // otherwise the folder itself, owned by another user
    };
    for (const Case c : {Case{"a link", true}, Case{"another user's", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch / "state");
        fs::remove_all(elsewhere);
        fs::create_directories(root.parent_path());
        const fs::path folder = c.link ? elsewhere : root;
        const std::string planted = writeJournalAt(folder, "b-planted");
        if (c.link) {
            fs::create_directory_symlink(elsewhere, root);
        } else if (::geteuid() != 0) {
            GTEST_SKIP() << "giving a folder to another user needs root";
        } else {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }
        const std::unique_ptr<ReadingJournal> journal = openWithin(root);
        EXPECT_TRUE(journal->entries().empty());
        EXPECT_TRUE(journal->takeWarning().starts_with(
            "Catatan bacaan tidak dapat dibaca dan tidak dapat disisihkan: " + root.string()));
        journal->put(fullEntry("b-1"), Durability::Now);
        EXPECT_TRUE(journal->entry("b-1").has_value());  // kept in memory
        EXPECT_EQ(readBytes(ReadingJournal::fileOf(folder, kOwner)), planted);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{file.filename().string()});
    }
}

TEST_F(ReadingJournalTest, FileTheMemberCannotTrustIsSetAsideUnreadWithOneWarning) {
    const fs::path elsewhere = scratch / "elsewhere";
    const fs::path fifo = scratch / "fifo";
    struct Case {
        const char* name;
        std::function<void()> plant;  // puts it in the journal's place
        fs::file_type kept;           // what the set-aside name holds, untouched
    };
    const auto validJournal = [&](mode_t mode, std::optional<uid_t> owner) {
        return [&, mode, owner] {
            fs::copy_file(ReadingJournal::fileOf(elsewhere, kOwner), file);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            if (owner) {
                ASSERT_EQ(::chown(file.c_str(), *owner, *owner), 0);
            }
        };
    };
    const std::vector<Case> cases = {
        {"a link to a journal",
         [&] { fs::create_symlink(ReadingJournal::fileOf(elsewhere, kOwner), file); },
         fs::file_type::symlink},
        {"a link to a FIFO", [&] { fs::create_symlink(fifo, file); }, fs::file_type::symlink},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"a folder", [&] { fs::create_directory(file); }, fs::file_type::directory},
        {"writable by all", validJournal(0666, std::nullopt), fs::file_type::regular},
        {"writable by the group", validJournal(0620, std::nullopt), fs::file_type::regular},
        {"another user's", validJournal(0600, kOtherUser), fs::file_type::regular},
    };
    const std::string planted = writeJournalAt(elsewhere, "b-planted");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && ::geteuid() != 0) {
            std::cout << "skipped: giving a file to another user needs root\n";
            continue;
        }
        fs::remove_all(root);
        fs::create_directories(root);
        c.plant();
        {
            const std::unique_ptr<ReadingJournal> journal = openWithin(root, fifo);
            EXPECT_TRUE(journal->entries().empty());
            const std::vector<fs::path> aside = setAsideFiles(file);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.kept);
            EXPECT_EQ(
                journal->takeWarning(),
                "Catatan bacaan tidak dapat dibaca dan disimpan sebagai " + aside[0].string());
            EXPECT_EQ(journal->takeWarning(), "");
            journal->put(fullEntry("b-7"), Durability::Now);
        }
        EXPECT_EQ(readBytes(ReadingJournal::fileOf(elsewhere, kOwner)), planted);
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
        ReadingJournal reopened(root, kOwner);
        ASSERT_EQ(reopened.entries().size(), 1u);
        EXPECT_EQ(reopened.entries()[0].id_baca, "b-7");
        EXPECT_EQ(modeOf(file), 0600u);
    }
}

TEST_F(ReadingJournalTest, OwnFileOthersCanReadIsTakenAndClosedToThemBeforeAnyWrite) {
    fs::create_directories(root);
    const std::string bytes = writeJournalAt(root, "b-1");
    for (const mode_t mode : {0644, 0640, 0604}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ReadingJournal journal(root, kOwner);
        EXPECT_EQ(modeOf(file), 0600u);
        ASSERT_TRUE(journal.entry("b-1").has_value());
        expectSameEntry(*journal.entry("b-1"), fullEntry("b-1"));
        EXPECT_EQ(journal.takeWarning(), "");
        EXPECT_EQ(readBytes(file), bytes);
        EXPECT_TRUE(setAsideFiles(file).empty());
    }
}

TEST_F(ReadingJournalTest, JournalPastTheSizeOrDepthLimitIsSetAsideUnread) {
    const std::string owner = R"("owner":{"serviceAddress":"http://127.0.0.1:8765",)"
                              R"("partnerId":"517","memberId":"anggota@example.id"})";
    // The document, its entry list, the entry and its annotation list hold `nested` more lists.
    const auto nestedJournal = [&](int nested) {
        return R"({"version":1,)" + owner + R"(,"entries":[{"id_baca":"b-1","annotations":[)" +
               std::string(static_cast<std::size_t>(nested), '[') +
               std::string(static_cast<std::size_t>(nested), ']') + "]}]}";
    };
    fs::create_directories(root);
    {
        writeBytes(file, nestedJournal(kJournalDepthLimit - 4));
        ReadingJournal journal(root, kOwner);
        EXPECT_EQ(journal.takeWarning(), "");
        EXPECT_TRUE(journal.entry("b-1").has_value());
    }
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"one list too deep", [&] { writeBytes(file, nestedJournal(kJournalDepthLimit - 3)); }},
        {"a hundred thousand deep", [&] { writeBytes(file, nestedJournal(100000)); }},
        {"one byte too large",
         [&] {
             writeBytes(file, nestedJournal(1));
             fs::resize_file(file, kJournalSizeLimit + 1);  // sparse: nothing is written
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root);
        c.plant();
        const auto size = fs::file_size(file);
        ReadingJournal journal(root, kOwner);
        EXPECT_TRUE(journal.entries().empty());
        const std::vector<fs::path> aside = setAsideFiles(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), size);
        EXPECT_NE(journal.takeWarning(), "");
    }
}

TEST_F(ReadingJournalTest, SecondJournalOfTheMemberIsRefusedAndTheFirstLosesNothing) {
    // Two journal objects open the lock file apart, as two processes do.
    constexpr int kRounds = 40;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::set<std::string> written;
    {
        ReadingJournal first(root, kOwner);
        std::atomic<bool> done = false;
        std::atomic<int> secondsOpened = 0;
        std::thread second([&, seed] {
            std::mt19937 random(seed + 1);
            for (int round = 0; !done; ++round) {
                try {
                    ReadingJournal intruder(root, kOwner);
                    ++secondsOpened;
                    intruder.put(fullEntry("second-" + std::to_string(round)), Durability::Now);
                } catch (const JournalInUse&) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            }
        });
        std::mt19937 random(seed);
        for (int round = 0; round < kRounds; ++round) {
            const std::string id = "first-" + std::to_string(round);
            first.put(fullEntry(id), random() % 2 == 0 ? Durability::Now : Durability::Soon);
            written.insert(id);
            if (random() % 4 == 0) {
                first.flush();
            }
        }
        done = true;
        second.join();
        EXPECT_EQ(secondsOpened, 0);
        EXPECT_THROW(ReadingJournal(root, kOwner), JournalInUse);
        // Another member's journal in the same folder is not held back.
        const JournalOwner other{kOwner.serviceAddress, kOwner.partnerId, "lain@example.id"};
        EXPECT_NO_THROW(ReadingJournal(root, other));
    }
    ReadingJournal reopened(root, kOwner);
    std::set<std::string> found;
    for (const JournalEntry& entry : reopened.entries()) {
        found.insert(entry.id_baca);
    }
    EXPECT_EQ(found, written);
    EXPECT_TRUE(namesBeginning(root, file.filename().string() + ".tmp").empty());
}

TEST_F(ReadingJournalTest, NowReturnsWithinItsBoundWhileTheDiskStallsAndTheWriteLandsLater) {
    std::promise<void> diskFree;
    const std::shared_future<void> freed = diskFree.get_future().share();
    // The disk answers when the test frees it, and at the latest after kNoHang, so a wait without
    // a bound fails instead of hanging.
    ReadingJournal journal(root, kOwner, [freed] { freed.wait_for(kNoHang); });
    // Each call waits its bound, no longer: two in a row, then a bookmark.
    for (const char* id : {"b-1", "b-2"}) {
        const auto start = std::chrono::steady_clock::now();
        journal.put(fullEntry(id), Durability::Now);
        EXPECT_LT(std::chrono::steady_clock::now() - start, ReadingJournal::kNowWait + 1s) << id;
    }
    const auto start = std::chrono::steady_clock::now();
    journal.setBookmarks("k-1", {{2, "dua"}});
    EXPECT_LT(std::chrono::steady_clock::now() - start, ReadingJournal::kNowWait + 1s);
    EXPECT_EQ(journal.entries().size(), 2u);
    EXPECT_FALSE(fs::exists(file));  // still behind the stalled disk
    diskFree.set_value();
    journal.flush();
    EXPECT_TRUE(entryOnDisk(file, "b-1").has_value());
    EXPECT_TRUE(entryOnDisk(file, "b-2").has_value());
    EXPECT_TRUE(bookmarksOnDisk(file, "k-1").has_value());
    EXPECT_EQ(journal.takeWarning(), "");
}

}  // namespace
}  // namespace library::testing
