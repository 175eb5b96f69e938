// A service answer through one page generator (chosen by the FUZZ_PAGE_... definition). The
// generators may refuse an answer with an exception, which the client shows as an error box;
// anything else (a crash, undefined behaviour, a hang) is a fault.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/FuzzJson.h"
#include "pages/BookListPages.h"
#include "pages/CategoryPage.h"
#include "pages/ChartPage.h"
#include "pages/DetailPage.h"
#include "pages/HomePage.h"
#include "pages/LoginPage.h"
#include "pages/PartnerSettings.h"
#include "pages/SearchPages.h"

namespace {

using library::fuzzing::kBaseUrl;
using library::fuzzing::partnerAnswer;
using namespace library::pages;

void generate([[maybe_unused]] const Json& answer) {
#if defined(FUZZ_PAGE_login)
    (void)PartnerSettings::fromClientJson(answer);
    (void)renderLoginPage(answer, kBaseUrl);
#elif defined(FUZZ_PAGE_home)
    // The answer stands for the banners and for the home page both.
    const auto page = renderHomePage(partnerAnswer(), answer, answer, kBaseUrl, 1);
    (void)renderHomeSections(answer, kBaseUrl);
    (void)patchHomePage(page, answer, kBaseUrl, LoadMoreButton::Hidden);
#elif defined(FUZZ_PAGE_section)
    (void)renderSectionDetailPage(answer, "Buku Baru", kBaseUrl);
    (void)renderCategoryContentPage(answer, "Sejarah", "Sub Kategori", kBaseUrl);
#elif defined(FUZZ_PAGE_category)
    (void)renderCategoryPage(answer);
    for (const char* department : {"1", "2", ""}) {
        (void)departmentSwitchScript(answer, department);
    }
#elif defined(FUZZ_PAGE_chart)
    for (const auto kind : {ChartKind::TopRead, ChartKind::LastRead, ChartKind::LastView}) {
        const auto page = renderChartFirstPage(kind, partnerAnswer(), answer, kBaseUrl);
        (void)closeChartPage(patchChartPage(page, kind, answer, 2, kBaseUrl));
    }
#elif defined(FUZZ_PAGE_detail)
    for (const char* from : {"home", "homeSection", "category", "chart", "search", "other"}) {
        (void)renderDetailPage(partnerAnswer(), answer, from);
    }
#elif defined(FUZZ_PAGE_search)
    for (const int page : {1, 3}) {
        (void)renderSearchResultPage(partnerAnswer(), answer, page, "<a&b>", "Semua", kBaseUrl);
        (void)renderSentenceResultPage(partnerAnswer(), answer, page, "dan", kBaseUrl);
    }
#else
#error "Name the page: FUZZ_PAGE_login, _home, _section, _category, _chart, _detail or _search"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto answer = library::fuzzing::answerOf(data, size);
    if (!answer) {
        return 0;
    }
    try {
        generate(*answer);
    } catch (const std::exception&) {
        // Refused: the client shows the page's error tag with the text.
    }
    return 0;
}
