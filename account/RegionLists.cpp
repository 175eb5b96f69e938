#include "account/RegionLists.h"

#include <algorithm>
#include <cctype>

namespace library {

namespace {

constexpr const char* kNoRegionList = "Jawaban layanan tidak valid: tanpa daftar \"data\"";

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

RegionList readRegionList(const Json& answer) {
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (!answer.is_object() || data == answer.end() || !data->is_array()) {
        const std::string msg = answerText(answer, "msg");
        return {std::nullopt, msg.empty() ? kNoRegionList : msg};
    }
    RegionIds ids;
    for (const Json& region : *data) {
        const std::string name = answerText(region, "nama");
        if (!name.empty()) {
            ids.emplace(name, answerText(region, "id"));
        }
    }
    return {std::move(ids), {}};
}

std::vector<std::string> sortedRegionNames(const RegionIds& ids) {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const auto& [name, id] : ids) {
        names.push_back(name);
    }
    // Names equal but for letter case keep a fixed order.
    std::ranges::sort(names, [](const std::string& left, const std::string& right) {
        const std::string a = lowered(left);
        const std::string b = lowered(right);
        return a != b ? a < b : left < right;
    });
    return names;
}

}  // namespace library
