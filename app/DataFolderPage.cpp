#include "app/DataFolderPage.h"

#include <QWebEngineNewWindowRequest>

#include "app/DataFolderRequests.h"
#include "app/ScriptBridge.h"
#include "app/WebAddress.h"

namespace library {

DataFolderPage::DataFolderPage(const QString& dataPath, LinkOpener openLink, QObject* parent)
    : QWebEnginePage(parent),
      dataPath_(dataPath),
      openLink_(std::move(openLink)),
      requests_(new DataFolderRequests(dataPath, this)) {
    setUrlRequestInterceptor(requests_);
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
    if (isMainFrame && type == NavigationTypeLinkClicked &&
        isWebAddress(url.toString(QUrl::FullyEncoded).toStdString())) {
        if (openLink_) {
            openLink_(url);
        }
        return false;
    }
    emit navigationRefused(url);
    return false;
}

QWebEnginePage* DataFolderPage::createWindow(WebWindowType) {
    return nullptr;
}

}  // namespace library
