#pragma once

#include <QLocale>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceAnswer.h"

namespace library {

// One level of the region cascade: a region's name (the list entry) to its id.
using RegionIds = std::map<std::string, std::string>;

// A region answer read: the names and ids of its "data" list, or, when the answer holds no such
// list (a failed request, a reply that cannot be read), the text that says why.
struct RegionList {
    std::optional<RegionIds> ids;
    std::string failure;
};

// Entries without a name are left out; a name given twice keeps its first id.
RegionList readRegionList(const Json& answer);

// The names in the order the lists show them: alphabetical by the locale's collation, ignoring
// letter case; the C locale sorts as Indonesian does.
std::vector<std::string> sortedRegionNames(const RegionIds& ids, const QLocale& locale = QLocale());

}  // namespace library
