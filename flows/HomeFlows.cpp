/*
 * Loads the home page after a login and extends it page by page. The start-up requests run
 * strictly one after another, because each completion checks its answer and then starts the next;
 * a failed check ends the chain there. Each home answer updates the running totals, which decide
 * whether the load-more button is shown. The same totals tell loadMore whether to ask for another
 * page.
 */
#include "flows/HomeFlows.h"

#include <limits>

#include "service/BrowserView.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

// A count of the home answer: a JSON number or a numeric text; anything else reads as 0.
std::int32_t countOf(const Json& answer, std::string_view key) {
    if (!answer.is_object()) {
        return 0;
    }
    const auto found = answer.find(key);
    if (found == answer.end()) {
        return 0;
    }
    long long value = 0;
    if (found->is_number_integer()) {
        value = found->get<long long>();
    } else if (found->is_number_float()) {
        value = static_cast<long long>(found->get<double>());
    } else if (found->is_string()) {
        // stoll throws on text without a leading number and on values too large for long long;
        // both read as 0. Text such as "12 items" gives 12.
        try {
            value = std::stoll(found->get<std::string>());
        } catch (const std::exception&) {
            value = 0;
        }
    }
    // Clamps rather than wraps: the number 3000000000 becomes 2147483647.
    constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

}  // namespace

// With both totals at 0, loadMore sees nothing left to fetch and starts no request until a home
// page has arrived.
void HomeFlows::reset() {
    HomePage_ = 0;
    HomeLoadedTotal_ = 0;
    HomeSectionCount_ = 0;
}

void HomeFlows::startChain() {
    startCatalogueRequest(
        window_,
        {"BannerRequest", &TFoliraLib::BannerJson,
         [](const TFoliraLib& service, const TaskParameters&) { return service.BannerRequest(); }},
        [this](const BackgroundTask&, const Json& banners) { RequestBannerTerminated(banners); });
}

void HomeFlows::RequestBannerTerminated(const Json& answer) {
    if (!checkStartupChainAnswer(window_, answer)) {
        return;
    }
    startCatalogueRequest(
        window_,
        {"CategoryRequest", &TFoliraLib::CategoryJson,
         [](const TFoliraLib& service, const TaskParameters&) {
             return service.CategoryRequest();
         }},
        [this](const BackgroundTask&, const Json& menu) { RequestCategoryTerminated(menu); });
}

void HomeFlows::RequestCategoryTerminated(const Json& answer) {
    if (!checkStartupChainAnswer(window_, answer)) {
        return;
    }
    // Set before startHomeRequest, which copies HomePage_ into the task. The loaded total restarts
    // at 0 so that sections counted before a new login are not added to the new ones.
    HomePage_ = 1;
    HomeLoadedTotal_ = 0;
    startHomeRequest("HomeRequest");
}

void HomeFlows::startHomeRequest(const char* taskName) {
    CatalogueRequest request{taskName,
                             &TFoliraLib::HomeContentJson,
                             [](const TFoliraLib& service, const TaskParameters& parameters) {
                                 return service.HomeRequest(parameters.integer("page"));
                             },
                             {{"page", HomePage_}}};
    // Page 1 must pass as an ordinary request; later pages append and may outlive a request for
    // another view.
    request.loadsMore = HomePage_ > 1;
    startCatalogueRequest(window_, std::move(request),
                          [this](const BackgroundTask& task, const Json& answer) {
                              // The page is read from the task and not from HomePage_, which may
                              // have moved on by the time the answer arrives.
                              RequestHomeTerminated(task.parameters().integer("page"), answer);
                          });
}

void HomeFlows::RequestHomeTerminated(std::int32_t page, const Json& answer) {
    if (page == 1) {
        // A failed first page must not leave the member on the loading page.
        if (!checkStartupChainAnswer(window_, answer)) {
            return;
        }
    } else if (answerText(answer, "code") != "200") {
        // A further page that fails changes nothing; the button stays hidden.
        return;
    }
    // "count" replaces the old value while "total" is added up. With a count of 12 and pages
    // bringing 5, 5 and 2, the sum goes 5, 10, 12, and the button is hidden after the third page.
    HomeSectionCount_ = countOf(answer, "count");
    HomeLoadedTotal_ += countOf(answer, "total");
    const bool everySection = HomeLoadedTotal_ == HomeSectionCount_;
    IBrowserView& home = window_.browser(BrowserViewId::Chromium1);
    // The decision goes into the page file too, so the page the load or reload brings shows it
    // whenever the script below happens to run.
    window_.service().renderHomeHtmlFile(
        home, page, everySection ? pages::LoadMoreButton::Hidden : pages::LoadMoreButton::Shown);
    home.executeScript(std::string(everySection ? kHideMoreScript : kShowMoreScript));
}

void HomeFlows::loadMore(BrowserViewId sender) {
    // Also true when the total is above the count. The script then goes to the view that sent the
    // message, which need not be Chromium1.
    if (HomeLoadedTotal_ >= HomeSectionCount_) {
        window_.browser(sender).executeScript(std::string(kHideMoreInSenderScript));
        return;
    }
    window_.browser(BrowserViewId::Chromium1).executeScript(std::string(kHideMoreScript));
    // Raised before the request, since startHomeRequest takes the page number from it: after page
    // 1 this asks for page 2.
    ++HomePage_;
    startHomeRequest("HomeContent");
}

}  // namespace library
