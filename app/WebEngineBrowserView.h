#pragma once

#include <QPointer>
#include <QWebEngineView>

#include "service/BrowserView.h"

namespace library {

// A browser view on Qt WebEngine, set up for the client's pages: script on, file pages may load
// the data folder's files and the service's pictures, no context menu. The operations may be called
// from any thread: each is carried to the main thread and runs there in call order; calls made
// after the widget is gone do nothing.
class WebEngineBrowserView final : public IBrowserView {
public:
    explicit WebEngineBrowserView(QWebEngineView* view);

    void load(const std::string& url) override;
    void reload() override;
    void executeScript(const std::string& code) override;

    QWebEngineView* widget() const { return view_.data(); }

private:
    template <typename Operation>
    void onMainThread(Operation operation);

    QPointer<QWebEngineView> view_;
};

}  // namespace library
