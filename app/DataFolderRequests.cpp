#include "app/DataFolderRequests.h"

#include <QWebEngineUrlRequestInfo>

#include "app/ScriptBridge.h"
#include "app/WebAddress.h"

namespace library {

DataFolderRequests::DataFolderRequests(const QString& dataPath, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), dataPath_(dataPath) {}

void DataFolderRequests::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    const bool ownFile = ScriptBridge::isDataFolderPage(url, dataPath_) &&
                         info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr;
    const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage &&
                         isWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
    info.block(!ownFile && !picture);
}

}  // namespace library
