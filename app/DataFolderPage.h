#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

namespace library {

class DataFolderRequests;

// The page of every client view: it shows only the data folder's files. The client's own loads of
// them and reloads go through; a link to a web address that the member clicks goes to the opener
// (the member's browser) and the view stays; everything else a page starts is refused: redirects,
// refreshes, script navigation, form posts, frames and new windows. What a page fetches is
// limited by DataFolderRequests. The bridge still checks each message's page (ScriptBridge): this
// page keeps others out of the view, the bridge keeps them from the client should one get in.
class DataFolderPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using LinkOpener = std::function<void(const QUrl& address)>;

    DataFolderPage(const QString& dataPath, LinkOpener openLink, QObject* parent = nullptr);
    ~DataFolderPage() override;

signals:
    // A navigation or a new window that was not let through.
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    // Carries the member's link clicks from the page's link watcher; other messages as usual.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;

private:
    const QString dataPath_;
    const LinkOpener openLink_;
    const QString linkToken_;
    DataFolderRequests* requests_;
};

}  // namespace library
