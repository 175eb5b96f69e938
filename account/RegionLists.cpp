#include "account/RegionLists.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <utility>

namespace library {

namespace {

constexpr const char* kNoRegionList = "Jawaban layanan tidak valid: tanpa daftar \"data\"";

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

std::vector<std::string> sortedRegionNames(const RegionIds& ids, const QLocale& locale) {
    // The C locale only knows code point order, which puts every accented name after "Z": the
    // client's own language stands in for it.
    const QLocale collation =
        locale.language() == QLocale::C ? QLocale(QLocale::Indonesian, QLocale::Indonesia) : locale;
    QCollator collator(collation);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    std::vector<std::pair<QString, std::string>> names;
    names.reserve(ids.size());
    for (const auto& [name, id] : ids) {
        names.emplace_back(QString::fromStdString(name), name);
    }
    // Names the collation takes as equal keep a fixed order.
    std::ranges::sort(names, [&collator](const auto& left, const auto& right) {
        const int order = collator.compare(left.first, right.first);
        return order != 0 ? order < 0 : left.second < right.second;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (auto& [text, name] : names) {
        sorted.push_back(std::move(name));
    }
    return sorted;
}

}  // namespace library
