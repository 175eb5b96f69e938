#include "flows/CatalogueRequest.h"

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

BackgroundTask::Pointer startCatalogueRequest(CatalogueWindow& window, CatalogueRequest request,
                                              CatalogueCompletion completion) {
    BackgroundTask::Pointer& current = window.currentRequestTask();
    if (current) {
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
        current.reset();
    }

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
        BackgroundTask::Pointer& now = window.currentRequestTask();
        if (now.get() != &finished) {
            return;  // superseded: the reference belongs to a newer request
        }
        now.reset();
        if (window.isClosing()) {
            return;
        }
        if (slot != nullptr) {
            window.service().*slot = finished.answer();
        }
        if (completion) {
            completion(finished, finished.answer());
        }
    });
    current = task;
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
