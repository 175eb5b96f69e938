// Screenshots of the home page for the README: run under Xvfb (QT_QPA_PLATFORM=xcb).
//   client_screenshots OUTPUT_FOLDER
#include <QPixmap>
#include <QWebEnginePage>
#include <cstdio>
#include <string>

#include "bench/client/ClientProgram.h"

using namespace library::bench;

namespace {

// Walks one client session from the login page to the extended home page and saves a picture at
// each stage; a page that does not come in time ends the run with exit code 1.
int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    if (!client.startToLoginPage()) {
        return 1;
    }
    settle(1500);
    save(client.main(), out + "/login.png");
    if (!client.loginToHomePage(kDemoEmail, kDemoPassword)) {
        std::fprintf(stderr, "no home page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    settle(3000);  // pictures, carousel and the introduction dialog
    save(client.main(), out + "/home-intro.png");
    // The script runs asynchronously, so the settle after it has to keep the event loop going
    // while the dialog closes.
    client.view()->page()->runJavaScript(QStringLiteral("$('#myModal').modal('hide');"));
    settle(1500);
    save(client.main(), out + "/home.png");
    if (!client.loadMore()) {
        return 1;
    }
    settle(1000);
    client.view()->page()->runJavaScript(
        QStringLiteral("window.scrollTo(0, document.body.scrollHeight);"));
    settle(2500);
    save(client.main(), out + "/home-more.png");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With logIn left true, the client would already be on the home page before photograph could
    // take login.png.
    return runClientProgram(argc, argv, {.name = "client_screenshots", .logIn = false}, photograph);
}
