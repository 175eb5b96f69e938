// The reading journal's file as the client finds it on disk: parsed within its bounds, and what
// parses is written again and read back to the same journal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reader/bookdata/JournalFormat.h"

namespace {

const library::JournalOwner kOwner{"http://127.0.0.1:8765", "517", "anggota@example.id"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    library::JournalContents contents;
    try {
        contents = library::parseJournal(text, kOwner);
    } catch (const library::JournalUnreadable&) {
        return 0;
    }
    // What the writer makes of it must read back as itself.
    const std::string written = library::serializeJournal(kOwner, contents);
    if (written.empty()) {
        if (!contents.entries.empty() || !contents.bookmarks.empty()) {
            std::abort();
        }
        return 0;
    }
    const library::JournalContents reread = library::parseJournal(written, kOwner);
    if (library::serializeJournal(kOwner, reread) != written) {
        std::abort();
    }
    return 0;
}
