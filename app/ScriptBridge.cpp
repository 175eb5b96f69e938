/*
 * Carries calls from a page's script into the client. The constructor publishes this object on a
 * web channel and has the page run a script at the start of each document; that script's calls
 * arrive in post, which checks the page's address, converts the arguments and runs the handler.
 * Two signal handlers put the script back after a renderer crash, sharing the rendererReplaced_
 * flag.
 */
#include "app/ScriptBridge.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <limits>
#include <stdexcept>

#include "app/BridgeFunctions.h"

namespace library {

namespace {

// Built once per process: the web channel library followed by the `app` object.
const QString& injectedScript() {
    // If the initialiser throws, the static stays unset and the next call tries again.
    static const QString script = [] {
        QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!library.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("the web channel library is missing");
        }
        const QByteArray source = library.readAll();
        return QString::fromStdString(
            bridgeScript(std::string_view(source.constData(), source.size())));
    }();
    return script;
}

// Empty means the argument does not fit its type letter. Text accepts whatever QVariant can turn
// into a string, and gives an empty string for the rest.
std::optional<TaskValue> argumentOf(QChar type, const QVariant& value) {
    if (type == QLatin1Char('s')) {
        return TaskValue(value.toString().toStdString());
    }
    if (type == QLatin1Char('i')) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Checked before the cast, which is undefined for a double outside the range: 2147483648
        // is refused, while 2.9 passes and is cut to 2.
        if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return TaskValue(static_cast<std::int32_t>(number));
    }
    return std::nullopt;
}

}  // namespace

ScriptBridge::ScriptBridge(QWebEnginePage* page, std::string dataPath, Handler handler,
                           QObject* parent)
    : QObject(parent),
      page_(page),
      dataPath_(QDir::cleanPath(QString::fromStdString(dataPath))),
      handler_(std::move(handler)),
      channel_(new QWebChannel(this)) {
    channel_->registerObject(QStringLiteral("bridge"), this);
    page->setWebChannel(channel_);

    QWebEngineScript script;
    script.setName(QStringLiteral("app-bridge"));
    script.setSourceCode(injectedScript());
    // Runs before the page's own scripts, so they can use `app` from their first line. The main
    // world is the one those scripts share; in another world they would not see it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    // A renderer that replaces a dead one is not always handed the page's scripts (Qt WebEngine
    // 6.4, with pages sharing the renderer): the page reloaded after the crash then gets the
    // bridge once it has loaded. What the page asked of `app` while loading is lost; what the
    // member does from then on reaches the client.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                rendererReplaced_ = status != QWebEnginePage::NormalTerminationStatus;
            });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool loaded) {
        // A failed load keeps the flag, so the next successful one still makes the repair.
        if (!loaded || !rendererReplaced_ || !page_) {
            return;
        }
        rendererReplaced_ = false;
        // Asks first, because the new renderer may have received the script after all. The reply
        // comes later, so the lambda holds a guarded pointer in case the page is gone by then.
        page_->runJavaScript(QStringLiteral("typeof app"), QWebEngineScript::MainWorld,
                             [page = page_](const QVariant& type) {
                                 if (page && type.toString() == QLatin1String("undefined")) {
                                     page->runJavaScript(injectedScript(),
                                                         QWebEngineScript::MainWorld);
                                 }
                             });
    });
}

bool ScriptBridge::isDataFolderPage(const QUrl& url, const QString& dataPath) {
    // An empty folder path would leave "/" as the prefix and match every absolute file path.
    if (!url.isLocalFile() || dataPath.isEmpty()) {
        return false;
    }
    const QString file = QDir::cleanPath(url.toLocalFile());
    // The slash keeps out siblings: with folder /a/data, /a/data2/x.html does not match. Cleaning
    // first resolves "..", so /a/data/../x.html is compared as /a/x.html.
    return file.startsWith(QDir::cleanPath(dataPath) + QLatin1Char('/'));
}

void ScriptBridge::post(const QString& name, const QString& types, const QVariantList& arguments) {
    if (!page_) {
        return;
    }
    if (!isDataFolderPage(page_->url(), dataPath_)) {
        emit messageRefused(name, page_->url());
        return;
    }
    if (types.size() != arguments.size()) {
        return;
    }
    ProcessMessage message{name.toStdString(), {}};
    // One unfit argument drops the whole message, so the handler never sees shifted indexes. Types
    // "si" with "abc" and 2 give text(0) "abc" and integer(1) 2.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        auto argument = argumentOf(types.at(i), arguments.at(i));
        if (!argument) {
            return;
        }
        message.arguments.push_back(std::move(*argument));
    }
    if (handler_) {
        handler_(message);
    }
}

}  // namespace library
