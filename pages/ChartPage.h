#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/AnswerValue.h"
#include "pages/LoadMorePatch.h"

namespace library::pages {

inline constexpr std::string_view kChartPageFile = "topChart.html";
inline constexpr std::string_view kChartMarker = "<!--LAST-->";

enum class ChartKind { TopRead, LastRead, LastView };

struct ChartKindTexts {
    std::string_view label;             // the breadcrumb
    std::string_view loadMoreFunction;  // the `app` function of "Selebihnya"
    std::string_view errorTag;
};
ChartKindTexts chartKindTexts(ChartKind kind);

// The first page of a chart: header, breadcrumb, rows, the marker and "Selebihnya" asking for
// page 2. Throws PageDataError when a value the page needs is null.
std::string renderChartFirstPage(ChartKind kind, const Json& clientJson, const Json& chartJson,
                                 std::string_view baseUrl);

// The chart file with a further page's rows spliced in, the link asking for `page` + 1 and
// "Selebihnya" shown once the page has reloaded.
std::string patchChartPage(std::string_view fileText, ChartKind kind, const Json& chartJson,
                           int page, std::string_view baseUrl);

// The chart file once the list has no further page: the rows as they are, "Selebihnya" hidden
// whenever the page loads again.
std::string closeChartPage(std::string_view fileText);

}  // namespace library::pages
