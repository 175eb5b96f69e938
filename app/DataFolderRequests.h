#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

namespace library {

// What a client page may fetch: the data folder's files (its style sheets, scripts, fonts and
// pictures) and pictures over http or https (the service's covers and banners, which a service
// may serve from another host). Every other request is blocked before it leaves: no script
// request, frame or plug-in reaches another file or another host.
class DataFolderRequests final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit DataFolderRequests(const QString& dataPath, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const QString dataPath_;
};

}  // namespace library
