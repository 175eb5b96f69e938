#include "app/WebAddress.h"

#include <QUrl>

namespace library {

bool isWebAddress(const std::string& text) {
    if (text.size() > kMaxWebAddressLength) {
        return false;
    }
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace library
