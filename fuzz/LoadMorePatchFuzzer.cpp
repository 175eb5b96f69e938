// The load-more patch on any page file text: a fragment of further items, the home or chart
// markers or markers of the input's own, then the button states and the closed chart.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "pages/ChartPage.h"
#include "pages/HomePage.h"
#include "pages/LoadMorePatch.h"

using namespace library::pages;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegralInRange<int>(0, 2);
    const std::string fragment = input.ConsumeRandomLengthString();
    const std::string marker = input.ConsumeRandomLengthString();
    const std::string pattern = input.ConsumeRandomLengthString();
    const std::string replacement = input.ConsumeRandomLengthString();
    const std::string fileText = input.ConsumeRemainingBytesAsString();

    const LoadMoreMarkers own{marker, pattern, replacement};
    const LoadMoreMarkers chart{kChartMarker, "Selebihnya", "<!--Selebihnya-->"};
    const LoadMoreMarkers& markers = choice == 0 ? kHomeLoadMore : choice == 1 ? chart : own;

    const auto patched = applyLoadMorePatch(fileText, oneLineFragment(fragment), markers);
    (void)withLoadMoreButton(patched, LoadMoreButton::Hidden);
    (void)withLoadMoreButton(fileText, LoadMoreButton::Shown);
    (void)closeChartPage(fileText);
    return 0;
}
