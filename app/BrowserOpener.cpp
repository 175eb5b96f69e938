#include "app/BrowserOpener.h"

#include <QFileInfo>

#include "app/WebAddress.h"
#include "service/Dialogs.h"

namespace library {

BrowserOpener::BrowserOpener(OpenUrl openUrl, IDialogs& dialogs)
    : openUrl_(std::move(openUrl)), dialogs_(dialogs) {}

bool BrowserOpener::openWebAddress(const QUrl& address) const {
    if (!isWebAddress(address.toString(QUrl::FullyEncoded).toStdString())) {
        return false;
    }
    return open(address);
}

bool BrowserOpener::openSavedFile(const QUrl& file) const {
    if (!file.isLocalFile() || file.hasQuery() || file.hasFragment()) {
        return false;
    }
    const QFileInfo info(file.toLocalFile());
    const QString suffix = info.suffix().toLower();
    if (!info.isFile() || (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))) {
        return false;
    }
    return open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool BrowserOpener::open(const QUrl& url) const {
    if (openUrl_ && openUrl_(url)) {
        return true;
    }
    dialogs_.warning(kNotOpened + url.toDisplayString(QUrl::PreferLocalFile).toStdString());
    return false;
}

}  // namespace library
