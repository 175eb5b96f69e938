#pragma once

// The three book lists of the chart view Chromium6: most read ("topRead"), last read
// ("lastRead") and last viewed ("lastView"). The next page number lives in the page's own
// load-more link, so nothing here counts pages.
#include <cstdint>
#include <string_view>

#include "flows/CatalogueWindow.h"

namespace library::chart_flows {

enum class ChartType { TopRead, LastRead, LastView };

// The type as the service and the task parameter "type" name it.
std::string_view chartTypeText(ChartType type);

// Run in Chromium6 when a further page is asked for, so the button is gone while it loads.
inline constexpr std::string_view kHideMoreScript = "$(\"#btnMore\").hide()";

// "topChart", "lastRead", "lastView": Chromium6 to the front with the loading page, then page 1.
// The most-read list asks the running request to stop first.
void firstPage(CatalogueWindow& window, ChartType type);

// "loadMoreChart", "loadMoreLastRead", "loadMoreLastView": the list stays in place and page
// `page` is spliced in when it arrives.
void furtherPage(CatalogueWindow& window, ChartType type, std::int32_t page);

}  // namespace library::chart_flows
