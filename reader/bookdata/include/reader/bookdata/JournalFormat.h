#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Everything one journal file holds.
struct JournalContents {
    std::map<std::string, JournalEntry> entries;             // by id_baca
    std::map<std::string, std::vector<Bookmark>> bookmarks;  // by id_konten, never empty
};

// A journal larger than this, or nested deeper, is not one this client wrote: it is set aside
// unread. Far above what a member makes (an annotation entry is a few hundred bytes, six deep).
inline constexpr std::size_t kJournalSizeLimit = 64u * 1024u * 1024u;
inline constexpr int kJournalDepthLimit = 64;

// The file's text is not a journal of this owner (or is past the limits).
struct JournalUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file's text; throws JournalUnreadable when its shape is wrong.
JournalContents parseJournal(std::string_view text, const JournalOwner& owner);
// The whole journal as text; empty when there is nothing to keep.
std::string serializeJournal(const JournalOwner& owner, const JournalContents& contents);

}  // namespace library
