#pragma once

#include <string>

namespace library {

// One embedded browser view as the service context and the flows see it. Every operation may be
// called from any thread; the real view marshals to the main thread, in call order.
class IBrowserView {
public:
    virtual ~IBrowserView() = default;

    // Navigates the main frame to the URL; the view shows that URL next.
    virtual void load(const std::string& url) = 0;
    // Reloads the page shown (the load-more patch rewrites the file, then reloads).
    virtual void reload() = 0;
    // Runs script in the page shown; fire and forget. A script asked for after a load or reload
    // runs on the page that load brings, once it has loaded.
    virtual void executeScript(const std::string& code) = 0;
};

}  // namespace library
