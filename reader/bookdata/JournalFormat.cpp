/*
 * Turns a journal's JSON text into JournalContents and back. Reading bounds the text's size and
 * nesting, then checks the version and the owner before any entry or bookmark is looked at;
 * content it cannot accept ends in JournalUnreadable, so the caller gets the whole journal or
 * nothing. Writing builds the same shape from the two maps. The two directions share no table of
 * field names, so a field has to be spelt alike in the reading and the writing function.
 */
#include "reader/bookdata/JournalFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// The file is one JSON object: {"version":1,"owner":{...},"entries":[{...}, ...]}, each entry
// with every JournalEntry field under its own name, and, only while the member has any,
// "bookmarks":{"<id_konten>":[{"page":n,"title":"..."}, ...], ...}.

namespace library {

namespace {

// The only version parseJournal accepts. Raising it makes files already written unreadable unless
// parsing also learns to take the old number.
constexpr int kFormatVersion = 1;

using Unreadable = JournalUnreadable;

// A key set to null counts as missing, so callers test for one case only. The pointer leads into
// `object` and is good only as long as that value lives unchanged.
const Json* field(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Takes a whole number in several spellings: 12, 12.0 and "12" all give 12, while 12.5, "12 pages"
// and "" throw. `name` serves only the message.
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
        // The range is tested before the cast, because converting a double that an int cannot hold
        // is undefined behaviour.
        const double number = value.get<double>();
        if (number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max() && std::floor(number) == number) {
            return static_cast<int>(number);
        }
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        int number = 0;
        // from_chars stops at the first character that is not part of the number and still reports
        // success, so `end` must have reached the end of the text; otherwise "12abc" would pass as
        // 12. It skips no leading blanks and takes no plus sign.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return number;
        }
    }
    throw Unreadable(std::string(name) + " is not a whole number");
}

// Whole numbers are taken as their digits, so an id stored as 42 and one stored as "42" become the
// same text. Fractions, booleans, lists and objects throw.
std::string toText(const Json& value, const char* name) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.dump();
    }
    throw Unreadable(std::string(name) + " is not a text");
}

// A missing or null field leaves `target` untouched, so the default set by the struct stands; a
// value of the wrong kind throws. The other read functions below keep the same rule.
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

// Stricter than toInt: 0, 1 and "true" are refused, not converted.
void readBool(const Json& object, const char* name, bool& target) {
    if (const Json* value = field(object, name)) {
        if (!value->is_boolean()) {
            throw Unreadable(std::string(name) + " is not true or false");
        }
        target = value->get<bool>();
    }
}

// Only the outer list is checked; its elements are copied as they are, whatever their kind.
void readArray(const Json& object, const char* name, Json& target) {
    if (const Json* value = field(object, name)) {
        if (!value->is_array()) {
            throw Unreadable(std::string(name) + " is not a list");
        }
        target = *value;
    }
}

// The loan id alone is required, since parseJournal keys its map by it. Other fields may be absent
// and then keep JournalEntry's defaults.
JournalEntry entryFromJson(const Json& object) {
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

// One bad bookmark or list throws and so rejects the whole journal. The order of the marks within
// a book is kept.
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

// Parses with the depth bounded: the library keeps its own stack, but a value nested without
// limit costs memory and time to build and to tear down.
Json parseBounded(std::string_view text) {
    if (text.size() > kJournalSizeLimit) {
        throw Unreadable("larger than a journal can be");
    }
    // The outermost object starts at depth 0, so a limit of n allows n containers inside one
    // another. The callback throws because returning false would merely drop the value and let
    // parsing go on.
    const Json::parser_callback_t bounded = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kJournalDepthLimit) {
            throw Unreadable("nested deeper than a journal can be");
        }
        return true;
    };
    // The final false turns off exceptions for syntax errors: a malformed text comes back as a
    // discarded value, which parseJournal tests for.
    return Json::parse(text.begin(), text.end(), bounded, false);
}

}  // namespace

JournalContents parseJournal(std::string_view text, const JournalOwner& owner) {
    const Json document = parseBounded(text);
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
    // All three parts must match. One missing from the file keeps JournalOwner's default and is
    // compared like the rest.
    if (found.serviceAddress != owner.serviceAddress || found.partnerId != owner.partnerId ||
        found.memberId != owner.memberId) {
        throw Unreadable("another owner's journal");
    }
    std::map<std::string, JournalEntry> entries;
    // A missing or null list reads as no entries, not as a failure.
    if (const Json* list = field(document, "entries")) {
        if (!list->is_array()) {
            throw Unreadable("entries is not a list");
        }
        for (const Json& object : *list) {
            JournalEntry entry = entryFromJson(object);
            // Copied first, because the entry is moved into the map while its id is still needed
            // for the message.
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

namespace {

// Writes every field, defaults included, under the names entryFromJson looks up. A field added
// here alone would be dropped at the next read.
Json entryToJson(const JournalEntry& entry) {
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

}  // namespace

// Gives an empty string when there is nothing to keep. parseJournal refuses empty text, so the
// caller has to treat that result as no journal instead of storing it to be parsed.
std::string serializeJournal(const JournalOwner& owner, const JournalContents& contents) {
    if (contents.entries.empty() && contents.bookmarks.empty()) {
        return {};
    }
    // Made an array from the start, so a journal holding only bookmarks writes [] and not null.
    Json list = Json::array();
    // The map's key is not written. Reading keys each entry by its own id_baca again, so the two
    // must agree, and two entries sharing an id_baca would make the file unreadable.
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

}  // namespace library
