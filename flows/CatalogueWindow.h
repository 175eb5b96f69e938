#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "flows/BackgroundTask.h"
#include "flows/BrowserViewId.h"

class QObject;

namespace library {

class IBrowserView;
class IDialogs;
class TFoliraLib;

// What the catalogue flows need of the main window: the service context, the boxes, the seven
// views, the one navigation operation, the window-wide request state and the object whose thread
// runs the completions. The main window implements it; flow tests use a double.
class CatalogueWindow {
public:
    virtual ~CatalogueWindow() = default;

    virtual TFoliraLib& service() = 0;
    virtual IDialogs& dialogs() = 0;
    virtual IBrowserView& browser(BrowserViewId view) const = 0;
    // Browser panel to the front, reader panel to the back, the view to the front of the stack.
    virtual void ShowBrowserView(BrowserViewId view) = 0;
    // The main window's one reference to its current catalogue task.
    virtual BackgroundTask::Pointer& currentRequestTask() = 0;
    // True once the window has agreed to close; completions then change nothing.
    virtual bool isClosing() const = 0;
    // Tasks complete on this object's thread (the main thread) while it lives.
    virtual QObject* taskOwner() = 0;

    // The loading page and the login page of the data folder, as the views load them.
    std::string loadingPageUrl();
    std::string loginPageUrl();

    // What the catalogue request code (startCatalogueRequest) knows about the current request;
    // nothing else reads or writes it.
    struct RequestLedger {
        // The task it last stored in currentRequestTask(), with the view that task writes (none:
        // every view) and whether it appends to that view's page; null once it emptied the slot.
        BackgroundTask::Pointer stored;
        std::optional<BrowserViewId> storedView;
        bool storedLoadsMore = false;
        // The stored task is a replaced load-more waited for again.
        bool storedWasReplaced = false;
        // Load-more requests replaced by a request for another view, still to bring their page.
        std::vector<std::pair<BackgroundTask::Pointer, BrowserViewId>> replacedLoadMores;
    };
    RequestLedger& requestLedger() noexcept { return requestLedger_; }

private:
    RequestLedger requestLedger_;
};

}  // namespace library
