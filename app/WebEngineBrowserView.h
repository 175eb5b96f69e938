#pragma once

#include <QPointer>
#include <QWebEngineView>

#include "service/BrowserView.h"

namespace library {

// A browser view on Qt WebEngine, set up for the client's pages: script on, file pages may load
// the data folder's files and the service's pictures, no context menu. The operations may be called
// from any thread: each is carried to the main thread and runs there in call order; calls made
// after the widget is gone do nothing. A script asked for after a load or reload waits until that
// page has loaded and then runs on it, so it is not lost on the page being replaced. When the
// renderer process showing the page ends abnormally (a crash, or killed), the view reloads its
// page.
class WebEngineBrowserView final : public IBrowserView {
public:
    // Chromium's process model for the client: at most one renderer process, which every view
    // shares, instead of one a view (the engine's own processes stay apart: never single-process).
    // One renderer per site would share it too, but Qt WebEngine 6.4 then hands a renderer that
    // replaces a dead one the bridge script of the first page it shows only. Takes effect only when
    // called before the first web view or profile of the process is made; the flags a user set in
    // QTWEBENGINE_CHROMIUM_FLAGS are kept.
    static void shareRendererProcesses();

    explicit WebEngineBrowserView(QWebEngineView* view);
    ~WebEngineBrowserView() override;

    void load(const std::string& url) override;
    void reload() override;
    void executeScript(const std::string& code) override;

    QWebEngineView* widget() const { return view_.data(); }

private:
    template <typename Operation>
    void onMainThread(Operation operation);

    class ScriptGate;

    QPointer<QWebEngineView> view_;
    QPointer<ScriptGate> gate_;
};

}  // namespace library
