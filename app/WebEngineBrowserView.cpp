#include "app/WebEngineBrowserView.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <utility>

namespace library {

// Holds back the scripts asked for while a load or reload of the view is on its way, and runs
// them once it has finished. A child of the view: it lives exactly as long as the view.
class WebEngineBrowserView::ScriptGate final : public QObject {
public:
    explicit ScriptGate(QWebEngineView* view) : QObject(view), view_(view) {
        QObject::connect(view->page(), &QWebEnginePage::loadingChanged, this,
                         [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
        QObject::connect(view->page(), &QWebEnginePage::renderProcessTerminated, this,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             rendererEnded(status);
                         });
    }

    // A load or reload was asked for: scripts wait for the navigation that starts after it. A
    // navigation asked for while another is still loading reports no start of its own (the page
    // stays loading), so the loading under way counts as its start.
    void navigationRequested() {
        awaiting_ = true;
        started_ = view_->page()->isLoading();
    }

    // The renderer showing the page is gone: the page is blank until it is loaded again. The reload
    // waits for the event loop, since the engine reports the end while still tearing it down.
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status) {
        if (status == QWebEnginePage::NormalTerminationStatus || view_->url().isEmpty()) {
            return;
        }
        navigationRequested();
        QTimer::singleShot(0, view_, [view = view_] { view->reload(); });
    }

    void run(const QString& script) {
        if (awaiting_) {
            waitingScripts_.append(script);
        } else {
            view_->page()->runJavaScript(script);
        }
    }

private:
    void loadingChanged(const QWebEngineLoadingInfo& info) {
        if (!awaiting_) {
            return;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            started_ = true;
            return;
        }
        // An earlier navigation ending, or ours still under way, changes nothing.
        if (!started_ || view_->page()->isLoading()) {
            return;
        }
        awaiting_ = false;
        for (const QString& script : std::exchange(waitingScripts_, {})) {
            view_->page()->runJavaScript(script);
        }
    }

    QWebEngineView* view_;
    bool awaiting_ = false;
    bool started_ = false;
    QStringList waitingScripts_;
};

void WebEngineBrowserView::shareRendererProcesses() {
    static constexpr char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    static constexpr char kSwitch[] = "--renderer-process-limit=1";
    const QString flags = qEnvironmentVariable(kVariable);
    if (flags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String(kSwitch))) {
        return;
    }
    const QString joined = flags.trimmed().isEmpty()
                               ? QLatin1String(kSwitch)
                               : flags.trimmed() + QLatin1Char(' ') + QLatin1String(kSwitch);
    qputenv(kVariable, joined.toLocal8Bit());
}

WebEngineBrowserView::WebEngineBrowserView(QWebEngineView* view)
    : view_(view), gate_(new ScriptGate(view)) {
    // The pages are files of the data folder showing pictures from the service. Qt WebEngine 6.4
    // loads neither a file page's relative files without the first setting nor its pictures over
    // http without the second; the client's page (DataFolderPage) narrows both to those.
    QWebEngineSettings* const settings = view->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view->setContextMenuPolicy(Qt::NoContextMenu);
}

WebEngineBrowserView::~WebEngineBrowserView() = default;

template <typename Operation>
void WebEngineBrowserView::onMainThread(Operation operation) {
    QWebEngineView* const view = view_.data();
    if (view == nullptr) {
        return;
    }
    ScriptGate* const gate = gate_.data();
    if (QThread::currentThread() == view->thread()) {
        operation(view, gate);
        return;
    }
    // Queued to the widget itself: the call is dropped if the widget dies first. The gate is the
    // widget's child, so it is alive whenever the call runs.
    QMetaObject::invokeMethod(
        view, [view, gate, operation] { operation(view, gate); }, Qt::QueuedConnection);
}

void WebEngineBrowserView::load(const std::string& url) {
    onMainThread(
        [target = QUrl(QString::fromStdString(url))](QWebEngineView* view, ScriptGate* gate) {
            gate->navigationRequested();
            view->load(target);
        });
}

void WebEngineBrowserView::reload() {
    onMainThread([](QWebEngineView* view, ScriptGate* gate) {
        gate->navigationRequested();
        view->reload();
    });
}

void WebEngineBrowserView::executeScript(const std::string& code) {
    onMainThread([script = QString::fromStdString(code)](QWebEngineView*, ScriptGate* gate) {
        gate->run(script);
    });
}

}  // namespace library
