#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "reader/bookdata/AnnotationDocument.h"  // newReaderDocument

namespace library {

using Json = nlohmann::ordered_json;

// The member's saved annotation document as it arrived, or why it cannot be used: it must be
// UTF-8 (a byte-order mark is skipped), one JSON object with a "data" array, and this book's.
struct SavedAnnotations {
    std::optional<Json> document;
    std::string failure;
};
SavedAnnotations readSavedAnnotations(const std::string& bytes, const std::string& id_konten);

// The saved document with the entries made during this loan after its own; an entry it already
// holds is not added twice.
Json appendEntries(Json saved, const Json& made);

}  // namespace library
