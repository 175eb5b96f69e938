#include "app/DataFolderRequests.h"

#include <QWebEngineUrlRequestInfo>

#include "app/ScriptBridge.h"
#include "app/WebAddress.h"

namespace library {

DataFolderRequests::DataFolderRequests(const QString& dataPath, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), dataPath_(dataPath) {}

void DataFolderRequests::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    // A script's own requests (fetch, XMLHttpRequest, event streams) go nowhere, not even into the
    // data folder: the pages make none, and the folder holds more than pages.
    const bool ownFile = ScriptBridge::isDataFolderPage(url, dataPath_) &&
                         info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr;
    const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage &&
                         isWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
    info.block(!ownFile && !picture);
}

}  // namespace library
