#pragma once

// The home flows: the start-up chain after a login (banners, then the category menu,
// then home page 1), load more and the home paging state.
#include <cstdint>
#include <string_view>

#include "flows/CatalogueRequest.h"

namespace library {

class HomeFlows {
public:
    explicit HomeFlows(CatalogueWindow& window) : window_(window) {}

    // The shown or hidden state of the load-more block, run in Chromium1 after each home page.
    static constexpr std::string_view kHideMoreScript = "$(\"#btnMore\").hide();";
    static constexpr std::string_view kShowMoreScript = "$(\"#btnMore\").show()";
    // Run in the sending view when every section is loaded already.
    static constexpr std::string_view kHideMoreInSenderScript = "$(\"#btnMore\").hide()";

    // Back to the state of window creation.
    void reset();

    // Started by the login completion: "BannerRequest", whose completion starts the rest.
    void startChain();
    // The "loadMore" message from the view `sender`.
    void loadMore(BrowserViewId sender);

    std::int32_t HomePage() const noexcept { return HomePage_; }
    std::int32_t HomeLoadedTotal() const noexcept { return HomeLoadedTotal_; }
    std::int32_t HomeSectionCount() const noexcept { return HomeSectionCount_; }

private:
    void RequestBannerTerminated(const Json& answer);
    void RequestCategoryTerminated(const Json& answer);
    void startHomeRequest(const char* taskName);
    void RequestHomeTerminated(std::int32_t page, const Json& answer);

    CatalogueWindow& window_;
    std::int32_t HomePage_ = 0;
    std::int32_t HomeLoadedTotal_ = 0;
    std::int32_t HomeSectionCount_ = 0;
};

}  // namespace library
