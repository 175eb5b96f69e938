#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

namespace library {

class IDialogs;

// The one way from the client to the member's web browser: links the member clicks in a page,
// banners, and the bibliography file the book-information window has just saved. Web addresses
// must be http or https with a host (the updater's rule too). A file goes out only through
// openSavedFile, which the book-information window alone is given: pages and banners can never
// name one. When the desktop opens nothing, one box says so.
class BrowserOpener {
public:
    static constexpr const char* kNotOpened =
        "Browser tidak dapat dibuka. Silakan buka alamat ini sendiri: ";

    using OpenUrl = std::function<bool(const QUrl& url)>;

    BrowserOpener(OpenUrl openUrl, IDialogs& dialogs);

    // False for anything but a web address (isWebAddress), and when no browser opened it.
    bool openWebAddress(const QUrl& address) const;
    // The client's own saved page: a local .html or .htm file that exists. False otherwise, and
    // when no program opened it. Other kinds of file could be run by the desktop instead of shown.
    bool openSavedFile(const QUrl& file) const;

private:
    bool open(const QUrl& url) const;

    OpenUrl openUrl_;
    IDialogs& dialogs_;
};

}  // namespace library
