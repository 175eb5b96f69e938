#include "flows/SearchFlows.h"

#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

// RequestSearch: raises the flag, then asks for the sentence or the field search.
CatalogueRequest searchRequest(const std::string& field, const std::string& keyword,
                               std::int32_t page, std::atomic<bool>& searching) {
    CatalogueRequest request{
        "SearchRequest",
        &TFoliraLib::SearchContentJson,
        [&searching](const TFoliraLib& service, const TaskParameters& parameters) {
            searching.store(true);
            const std::string& searchField = parameters.text("field");
            const std::string& words = parameters.text("keyword");
            const std::int32_t resultPage = parameters.integer("page");
            return searchField == SearchFlows::kSentenceField
                       ? service.SearchKalimatRequest(words, resultPage)
                       : service.SearchContentRequest(searchField, words, resultPage);
        },
        {{"field", field}, {"keyword", keyword}, {"page", page}}};
    // Lowered by every completion of a search, a superseded or late one included.
    request.bookkeeping = [&searching] { searching.store(false); };
    return request;
}

}  // namespace

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char byte : utf8) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

void SearchFlows::search(const std::string& keyword, const std::string& field, std::int32_t page) {
    IDialogs& dialogs = window_.dialogs();
    if (keyword.empty()) {
        dialogs.warning(std::string(kEmptyKeywordText));
        return;
    }
    if (IsSearching_.load()) {
        dialogs.information(std::string(kSearchBusyText));
        return;
    }
    const bool sentence = field == kSentenceField;
    if (sentence) {
        if (characterCount(keyword) < kSentenceMinimumLength) {
            dialogs.warning(std::string(kSentenceTooShortText));
            return;
        }
        SentenceKeyword_ = keyword;
    }
    window_.browser(BrowserViewId::Chromium7).load(window_.loadingPageUrl());
    window_.ShowBrowserView(BrowserViewId::Chromium7);

    CatalogueRequest request = searchRequest(field, keyword, page, IsSearching_);
    // Raised here as well as in the body: a second message dispatched before the worker thread
    // has started must already see the search in flight.
    IsSearching_.store(true);
    startPageRequest(window_, std::move(request), page_answer_rows::kSearch,
                     [this](const BackgroundTask& task) { RequestSearchTerminated(task); });
}

void SearchFlows::RequestSearchTerminated(const BackgroundTask& task) {
    const TaskParameters& parameters = task.parameters();
    IBrowserView& view = window_.browser(BrowserViewId::Chromium7);
    TFoliraLib& service = window_.service();
    const std::string& field = parameters.text("field");
    const std::string& keyword = parameters.text("keyword");
    const std::int32_t page = parameters.integer("page");
    if (field == kSentenceField) {
        service.renderSearchKalimatResult(view, page, keyword);
    } else {
        service.renderSearchResult(view, page, keyword, field);
    }
}

}  // namespace library
