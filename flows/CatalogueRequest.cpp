#include "flows/CatalogueRequest.h"

#include <algorithm>

#include "pages/LoginPage.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

namespace {

constexpr std::string_view kLoadingPageFile = "loading.html";

// "code" as text; empty when the answer has none (absent or null).
std::string codeOf(const Json& answer) {
    return answerText(answer, "code");
}

bool hasCode(const Json& answer) {
    return answer.is_object() && answer.contains("code") && !answer["code"].is_null();
}

// The text a failed answer is reported with.
std::string failureText(const Json& answer) {
    return hasCode(answer) ? answerText(answer, "msg") : std::string(kAnswerWithoutCodeText);
}

}  // namespace

std::string CatalogueWindow::loadingPageUrl() {
    return page_files::url(service().DataPath(), kLoadingPageFile);
}

std::string CatalogueWindow::loginPageUrl() {
    return page_files::url(service().DataPath(), pages::kLoginPageFile);
}

std::optional<BrowserViewId> viewServedBy(std::string_view taskName) {
    static constexpr std::pair<std::string_view, BrowserViewId> kViews[] = {
        {"Login", BrowserViewId::Chromium1},
        {"BannerRequest", BrowserViewId::Chromium1},
        {"CategoryRequest", BrowserViewId::Chromium1},
        {"HomeRequest", BrowserViewId::Chromium1},
        {"HomeContent", BrowserViewId::Chromium1},
        {"HomeDetail", BrowserViewId::Chromium2},
        {"detail", BrowserViewId::Chromium3},
        {"CategoryContentRequest", BrowserViewId::Chromium5},
        {"chartContentRequest", BrowserViewId::Chromium6},
        {"SearchRequest", BrowserViewId::Chromium7},
    };
    for (const auto& [name, view] : kViews) {
        if (name == taskName) {
            return view;
        }
    }
    return std::nullopt;
}

namespace {

using Ledger = CatalogueWindow::RequestLedger;

// Whether the current slot still holds what this code last left there; if not, it was emptied
// elsewhere (a logout), which drops the replaced load-more requests too.
bool ledgerHolds(CatalogueWindow& window) {
    Ledger& ledger = window.requestLedger();
    if (window.currentRequestTask() == ledger.stored) {
        return true;
    }
    ledger.replacedLoadMores.clear();
    return false;
}

void store(CatalogueWindow& window, BackgroundTask::Pointer task, std::optional<BrowserViewId> view,
           bool loadsMore, bool wasReplaced = false) {
    Ledger& ledger = window.requestLedger();
    window.currentRequestTask() = task;
    ledger.stored = std::move(task);
    ledger.storedView = view;
    ledger.storedLoadsMore = loadsMore;
    ledger.storedWasReplaced = wasReplaced;
}

// Takes the task out of the replaced load-more requests; false when it was not one of them.
bool takeReplacedLoadMore(Ledger& ledger, const BackgroundTask& task) {
    auto& replaced = ledger.replacedLoadMores;
    const auto found = std::find_if(replaced.begin(), replaced.end(),
                                    [&](const auto& entry) { return entry.first.get() == &task; });
    if (found == replaced.end()) {
        return false;
    }
    replaced.erase(found);
    return true;
}

// Releases the current request for `request`: a load-more for another view is kept to bring its
// page; anything else is dropped as the request's predecessor rule says.
void releaseCurrent(CatalogueWindow& window, const CatalogueRequest& request,
                    std::optional<BrowserViewId> view) {
    const bool held = ledgerHolds(window);
    Ledger& ledger = window.requestLedger();
    BackgroundTask::Pointer& current = window.currentRequestTask();
    if (current) {
        if (held && ledger.storedLoadsMore && ledger.storedView && view &&
            *ledger.storedView != *view) {
            ledger.replacedLoadMores.emplace_back(current, *ledger.storedView);
        } else {
            switch (request.predecessor) {
                case Predecessor::Release:
                    break;
                case Predecessor::Stop:
                    current->stop();
                    break;
                case Predecessor::Terminate:
                    current->terminate();
                    break;
            }
        }
    }
    // A newer request for the same view (or for an unknown one) replaces those there.
    std::erase_if(ledger.replacedLoadMores,
                  [&](const auto& entry) { return !view || entry.second == *view; });
    current.reset();
    ledger.stored.reset();
}

// The completion's prologue: true when the completion goes on (after the closing test), with
// `replaced` telling whether it is a load-more that a request for another view replaced.
bool concludes(CatalogueWindow& window, const BackgroundTask& finished, bool& replaced) {
    const bool held = ledgerHolds(window);
    Ledger& ledger = window.requestLedger();
    BackgroundTask::Pointer& current = window.currentRequestTask();
    replaced = false;
    if (current.get() == &finished) {
        replaced = held && ledger.storedWasReplaced;
        current.reset();
        ledger.stored.reset();
        ledger.storedWasReplaced = false;
        // A replaced load-more still running is what the window waits for now.
        if (held && !ledger.replacedLoadMores.empty()) {
            auto [task, view] = std::move(ledger.replacedLoadMores.back());
            ledger.replacedLoadMores.pop_back();
            store(window, std::move(task), view, true, true);
        }
        return true;
    }
    // Superseded: the reference belongs to a newer request.
    replaced = held && takeReplacedLoadMore(ledger, finished);
    return replaced;
}

}  // namespace

BackgroundTask::Pointer startCatalogueRequest(CatalogueWindow& window, CatalogueRequest request,
                                              CatalogueCompletion completion) {
    const std::optional<BrowserViewId> view =
        request.view ? request.view : viewServedBy(request.name);
    releaseCurrent(window, request, view);

    TFoliraLib& service = window.service();
    auto task = BackgroundTask::create(
        request.name,
        [&service, call = request.request](TaskContext& context) {
            context.setAnswer(call(service, context.parameters()));
        },
        window.taskOwner());
    for (auto& [name, value] : request.parameters) {
        task->setParameter(name, std::move(value));
    }
    task->onCompleted([&window, slot = request.slot, bookkeeping = std::move(request.bookkeeping),
                       completion = std::move(completion)](const BackgroundTask& finished) {
        if (bookkeeping) {
            bookkeeping();
        }
        bool replaced = false;
        if (!concludes(window, finished, replaced) || window.isClosing()) {
            return;
        }
        if (slot != nullptr) {
            window.service().*slot = finished.answer();
        }
        // The member has moved on to another view: a failure is not brought to it there.
        if (replaced && codeOf(finished.answer()) != "200") {
            return;
        }
        if (completion) {
            completion(finished, finished.answer());
        }
    });
    store(window, task, view, request.loadsMore);
    task->run();
    return task;
}

bool checkStartupChainAnswer(CatalogueWindow& window, const Json& answer) {
    if (hasCode(answer) && codeOf(answer) == "200") {
        return true;
    }
    window.dialogs().warning(failureText(answer));
    window.browser(BrowserViewId::Chromium1).load(window.loginPageUrl());
    return false;
}

bool checkPageAnswer(CatalogueWindow& window, const Json& answer, const PageAnswerRow& row) {
    const std::string code = codeOf(answer);
    if (hasCode(answer) && code == "200") {
        return true;
    }
    if (code == "500" && answerText(answer, "msg") == "Auth Failed") {
        window.dialogs().error(std::string(row.authenticationText));
        window.ShowBrowserView(BrowserViewId::Chromium1);
        window.browser(BrowserViewId::Chromium1).load(window.loginPageUrl());
        return false;
    }
    window.dialogs().error(failureText(answer));
    if (row.homeToFrontOnError) {
        window.ShowBrowserView(BrowserViewId::Chromium1);
    }
    return false;
}

BackgroundTask::Pointer startPageRequest(CatalogueWindow& window, CatalogueRequest request,
                                         const PageAnswerRow& row,
                                         std::function<void(const BackgroundTask& task)> render) {
    return startCatalogueRequest(
        window, std::move(request),
        [&window, row, render = std::move(render)](const BackgroundTask& task, const Json& answer) {
            if (checkPageAnswer(window, answer, row) && render) {
                render(task);
            }
        });
}

}  // namespace library
