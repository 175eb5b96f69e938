#pragma once

// The background request pattern of the main window: starting a catalogue request,
// the completion prologue, superseded and late completions, and the two answer checks.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flows/BackgroundTask.h"
#include "flows/CatalogueWindow.h"
#include "flows/TaskParameters.h"

namespace library {

using Json = nlohmann::ordered_json;

// What happens to the running catalogue task when a new one starts.
enum class Predecessor {
    Release,    // release the reference; the old task runs to its end, superseded
    Stop,       // ask it to stop first, without waiting ("topChart")
    Terminate,  // ask it to stop and wait until its body has returned ("detail")
};

// One catalogue request as its starter describes it.
struct CatalogueRequest {
    using Slot = std::optional<Json> TFoliraLib::*;
    using Call = std::function<Json(const TFoliraLib& service, const TaskParameters& parameters)>;
    using Parameters = std::vector<std::pair<std::string, TaskValue>>;

    CatalogueRequest(std::string taskName, Slot answerSlot, Call call, Parameters values = {})
        : name(std::move(taskName)),
          slot(answerSlot),
          request(std::move(call)),
          parameters(std::move(values)) {}

    std::string name;  // the task's name ("BannerRequest", "HomeContent", ...)
    // The answer slot of the service context the accepted answer is kept in (may be null).
    Slot slot;
    // The body's request, on the worker thread, with the task's parameters.
    Call request;
    // Parameters in the order the flow lists them.
    Parameters parameters;
    Predecessor predecessor = Predecessor::Release;
    // Runs first in the completion, even for a superseded or late one (the search lowers its
    // flag here).
    std::function<void()> bookkeeping;
    // The view the answer is shown in; by default the one the task name serves (see viewServedBy).
    std::optional<BrowserViewId> view;
    // Appends a further page to what its view shows ("loadMore" and the charts' load more).
    bool loadsMore = false;
};

// The view a catalogue task of that name shows its answer in; none for a name it does not know,
// which counts as touching every view.
std::optional<BrowserViewId> viewServedBy(std::string_view taskName);

// The flow's part of a completion, run only for the current task of a window that is not
// closing, after the answer has been stored in its slot.
using CatalogueCompletion = std::function<void(const BackgroundTask& task, const Json& answer)>;

// Drops the previous request as `request.predecessor` says, creates the task with its parameters
// and completion, runs it and stores it as the window's current request.
//
// The completion: the bookkeeping; then the prologue: a task that is no longer the current one
// (superseded) stops here without touching the reference, which belongs to a newer task; the
// current one releases the reference and empties it; a closing window stops here. Then the
// answer goes into its slot and `completion` runs. So a late answer never replaces a newer one.
//
// A load-more request is the exception: it writes only its own view and answer slot, so a
// request for another view does not stop it, and it still stores and renders its page (a failed
// one stays silent: the member has moved on). A newer request for the same view, a request whose
// view is not known, or the reference being dropped elsewhere (a logout) drops it as any other.
// While it runs on after the request that replaced it has completed, it is the current request
// again.
BackgroundTask::Pointer startCatalogueRequest(CatalogueWindow& window, CatalogueRequest request,
                                              CatalogueCompletion completion);

// Shown when an answer reaches a completion without a "code".
inline constexpr std::string_view kAnswerWithoutCodeText =
    "Jawaban layanan tidak valid: tanpa \"code\"";

// The start-up chain check (banner, category, first home page). True: go on with the flow.
// Otherwise the answer's "msg" (or a clear text for an answer without "code") has been shown in a
// warning box and the login page loaded into Chromium1.
bool checkStartupChainAnswer(CatalogueWindow& window, const Json& answer);

// One row of the page-request check: the authentication text and whether Chromium1 comes to the
// front after another error.
struct PageAnswerRow {
    std::string_view authenticationText;
    bool homeToFrontOnError;
};

inline constexpr std::string_view kAuthTextPada =
    "Authentication Error : Akun Anda Digunakan Pada Perangkat Lain";
inline constexpr std::string_view kAuthTextDi =
    "Authentication Error : Akun Anda Digunakan Di Perangkat Lain";

namespace page_answer_rows {
inline constexpr PageAnswerRow kHomeSectionDetail{kAuthTextPada, true};
inline constexpr PageAnswerRow kCategoryContent{kAuthTextPada, true};
inline constexpr PageAnswerRow kSubCategoryContent{kAuthTextPada, true};
inline constexpr PageAnswerRow kChart{kAuthTextPada, true};
inline constexpr PageAnswerRow kBookDetail{kAuthTextDi, false};
inline constexpr PageAnswerRow kSearch{kAuthTextDi, false};
}  // namespace page_answer_rows

// The page-request check. True on "200". "500" with "Auth Failed": the row's authentication text
// in an error box, Chromium1 to the front with the login page. Anything else: "msg" (or the clear
// text for an answer without "code") in an error box, then Chromium1 to the front if the row says
// so.
bool checkPageAnswer(CatalogueWindow& window, const Json& answer, const PageAnswerRow& row);

// A page request: startCatalogueRequest whose completion runs the page-request check of the row
// and, on "200", renders the page.
BackgroundTask::Pointer startPageRequest(CatalogueWindow& window, CatalogueRequest request,
                                         const PageAnswerRow& row,
                                         std::function<void(const BackgroundTask& task)> render);

}  // namespace library
