#pragma once

#include <QUrl>
#include <functional>
#include <string>

namespace library {

// The client's ways out to other programs: the updater and the member's web browser. The client
// uses the defaults; tests record the calls instead.
struct ShellHooks {
    // Starts the updater with the update address; false when it could not be started.
    std::function<bool(const std::string& url)> startUpdater;
    // Opens an address in the member's web browser; only BrowserOpener calls it, after its checks.
    std::function<bool(const QUrl& url)> openUrl;

    static ShellHooks defaults();
};

}  // namespace library
