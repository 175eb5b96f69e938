#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <string>

#include "app/ProcessMessage.h"

class QWebEnginePage;
class QWebChannel;

namespace library {

// Connects one browser view's pages to the client: defines `window.app` in every page the view
// loads and turns each call into a ProcessMessage for the handler. Only pages loaded from the
// data folder are heard; a page from anywhere else reaches no handler.
class ScriptBridge final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ProcessMessage&)>;

    ScriptBridge(QWebEnginePage* page, std::string dataPath, Handler handler,
                 QObject* parent = nullptr);

    // Called by the page's script over the web channel: `types` holds 's' (text) or 'i'
    // (integer) for each argument.
    Q_INVOKABLE void post(const QString& name, const QString& types, const QVariantList& arguments);

    // True when the URL names a file inside the data folder.
    static bool isDataFolderPage(const QUrl& url, const QString& dataPath);

signals:
    // A message from a page outside the data folder, dropped before any handler saw it.
    void messageRefused(const QString& name, const QUrl& page);

private:
    QPointer<QWebEnginePage> page_;
    const QString dataPath_;
    Handler handler_;
    QWebChannel* channel_;
    // The page's renderer ended abnormally since the page last finished loading.
    bool rendererReplaced_ = false;
};

}  // namespace library
