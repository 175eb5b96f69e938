#include "app/WebEngineBrowserView.h"

#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace library {

WebEngineBrowserView::WebEngineBrowserView(QWebEngineView* view) : view_(view) {
    // The pages are files of the data folder showing pictures from the service.
    QWebEngineSettings* const settings = view->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view->setContextMenuPolicy(Qt::NoContextMenu);
}

template <typename Operation>
void WebEngineBrowserView::onMainThread(Operation operation) {
    QWebEngineView* const view = view_.data();
    if (view == nullptr) {
        return;
    }
    if (QThread::currentThread() == view->thread()) {
        operation(view);
        return;
    }
    // Queued to the widget itself: the call is dropped if the widget dies first.
    QMetaObject::invokeMethod(
        view, [view, operation] { operation(view); }, Qt::QueuedConnection);
}

void WebEngineBrowserView::load(const std::string& url) {
    onMainThread(
        [target = QUrl(QString::fromStdString(url))](QWebEngineView* view) { view->load(target); });
}

void WebEngineBrowserView::reload() {
    onMainThread([](QWebEngineView* view) { view->reload(); });
}

void WebEngineBrowserView::executeScript(const std::string& code) {
    onMainThread([script = QString::fromStdString(code)](QWebEngineView* view) {
        view->page()->runJavaScript(script);
    });
}

}  // namespace library
