#include "app/DataFolderPage.h"

#include <QRandomGenerator>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <array>

#include "app/DataFolderRequests.h"
#include "app/ScriptBridge.h"
#include "app/WebAddress.h"

namespace library {

namespace {

// A secret of this page object: only the link watcher's world knows it, so the page's own script
// cannot pass a text off as a click of the member.
QString newToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    for (const quint32 word : words) {
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return token + QLatin1Char(':');
}

// Runs in a world of its own, out of reach of the page's script. Only an event the engine marks
// as the member's own (a real click, or Enter on a link) counts; a click the page itself has
// handled is left alone, and a link into another window stays a new window (refused). The engine
// reports a script's navigation as a clicked link too, so clicks are told apart here, and the
// navigation itself is always refused.
QString linkWatcher(const QString& token) {
    return QStringLiteral(
               "if (!window.memberLinksWatched) {"
               "  window.memberLinksWatched = true;"
               "  window.addEventListener('click', function (event) {"
               "    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;"
               "    var target = event.target instanceof Element ? event.target : null;"
               "    var link = target ? target.closest('a[href]') : null;"
               "    if (!link || (link.protocol !== 'http:' && link.protocol !== 'https:')) return;"
               "    if (link.target && link.target !== '_self') return;"
               "    event.preventDefault();"
               "    console.log('%1' + link.href);"
               "  });"
               "}")
        .arg(token);
}

}  // namespace

DataFolderPage::DataFolderPage(const QString& dataPath, LinkOpener openLink, QObject* parent)
    : QWebEnginePage(parent),
      dataPath_(dataPath),
      openLink_(std::move(openLink)),
      linkToken_(newToken()),
      requests_(new DataFolderRequests(dataPath, this)) {
    setUrlRequestInterceptor(requests_);
    QWebEngineScript watcher;
    watcher.setName(QStringLiteral("member-links"));
    watcher.setSourceCode(linkWatcher(linkToken_));
    watcher.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watcher.setWorldId(QWebEngineScript::ApplicationWorld);
    watcher.setRunsOnSubFrames(false);
    scripts().insert(watcher);
    // A renderer that replaces a dead one does not always get the page's scripts (Qt WebEngine
    // 6.4): the watcher is then set up once the page has loaded. It is set up only once a page.
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool loaded) {
        if (loaded) {
            runJavaScript(linkWatcher(linkToken_), QWebEngineScript::ApplicationWorld);
        }
    });
    // No window is ever opened for a page: the request is left unanswered.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                emit navigationRefused(request.requestedUrl());
            });
}

DataFolderPage::~DataFolderPage() {
    setUrlRequestInterceptor(nullptr);
}

bool DataFolderPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                             bool isMainFrame) {
    if (isMainFrame && ScriptBridge::isDataFolderPage(url, dataPath_) &&
        (type == NavigationTypeTyped || type == NavigationTypeReload)) {
        return true;
    }
    emit navigationRefused(url);
    return false;
}

QWebEnginePage* DataFolderPage::createWindow(WebWindowType) {
    return nullptr;
}

void DataFolderPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                              const QString& message, int lineNumber,
                                              const QString& sourceId) {
    if (!message.startsWith(linkToken_)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceId);
        return;
    }
    const QUrl address(message.mid(linkToken_.size()), QUrl::StrictMode);
    if (openLink_ && isWebAddress(address.toString(QUrl::FullyEncoded).toStdString())) {
        openLink_(address);
    }
}

}  // namespace library
