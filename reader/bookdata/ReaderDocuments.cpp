/*
 * Accepts a saved annotation document only when it is UTF-8, a JSON object with a "data" array and
 * of the expected id_konten, and adds newly made entries to such a document.
 */
#include "reader/bookdata/ReaderDocuments.h"

#include <algorithm>
#include <string_view>

#include "service/ServiceAnswer.h"

namespace library {

SavedAnnotations readSavedAnnotations(const std::string& bytes, const std::string& id_konten) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::string_view text = bytes;
    if (text.starts_with(kBom)) {
        text.remove_prefix(kBom.size());
    }
    if (validUtf8(text) != text) {
        return {std::nullopt, "dokumen bukan teks UTF-8"};
    }
    Json document;
    if (!parseJsonObject(std::string(text), document)) {
        return {std::nullopt, "dokumen bukan objek JSON"};
    }
    if (!document.contains("data") || !document["data"].is_array()) {
        return {std::nullopt, "dokumen tanpa \"data\""};
    }
    if (answerText(document, "id_konten") != id_konten) {
        return {std::nullopt, "dokumen milik buku lain"};
    }
    // An empty reason goes with a document; each refusal above has a reason and no document.
    return {std::move(document), {}};
}

Json appendEntries(Json saved, const Json& made) {
    if (!saved.contains("data") || !saved["data"].is_array()) {
        saved["data"] = Json::array();
    }
    if (made.contains("data") && made["data"].is_array()) {
        for (const Json& entry : made["data"]) {
            const Json& present = saved["data"];
            // Looked up in the growing list, so repeats within `made` are dropped too: [a] with
            // [b, b, a] gives [a, b].
            if (std::find(present.begin(), present.end(), entry) == present.end()) {
                saved["data"].push_back(entry);
            }
        }
    }
    return saved;
}

}  // namespace library
