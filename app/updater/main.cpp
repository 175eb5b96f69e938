// The updater the client hands an offered update to: it opens the update address in the member's
// web browser, where the new version is downloaded, and ends.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>

#include "app/WebAddress.h"

int main(int argc, char* argv[]) {
    const QGuiApplication application(argc, argv);
    if (argc != 2 || !library::isWebAddress(argv[1])) {
        std::fprintf(stderr, "usage: updater <http or https address of the update>\n");
        return 2;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromLocal8Bit(argv[1]))) ? 0 : 1;
}
