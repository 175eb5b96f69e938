// The pages show pictures from the service: a view of the client fetches them over TLS only from
// a peer it trusts, as the service context does.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>

#include "app/WebEngineBrowserView.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

// Encodes a real image in memory. It has to be decodable, because a broken picture would also fire
// onerror and be mistaken for a refused connection.
std::string pictureBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Loads the same page twice, changing only the server its picture comes from. The page reports the
// outcome through its title, and the plain server is the control showing that pictures load at
// all.
TEST(ViewTls, APictureFromAnUntrustedPeerIsNeverFetched) {
    testing::RecordingDialogs dialogs;
    const TFoliraLib client{dialogs};
    QWebEngineView view;
    const WebEngineBrowserView browser{&view};

    testing::LoopbackHttpServer plain;
    testing::LoopbackHttpServer secure{testing::testCertificates().server};
    for (auto* server : {&plain, &secure}) {
        server->reply({.headers = {{"Content-Type", "image/png"}}, .body = pictureBytes()});
    }
    const fs::path page = fs::path(client.DataPath()) / "gambar.html";
    for (const auto& [server, expected] :
         {std::pair{&plain, "load"}, std::pair{&secure, "error"}}) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the view reads it.
        std::ofstream(page, std::ios::binary)
            << "<html><body><img src=\"" << server->baseUrl()
            << "/prod/img/cover/1.png\" onload=\"document.title = 'load'\" "
               "onerror=\"document.title = 'error'\"></body></html>";
        // Created before load() so the signal cannot be missed, and anew in each round so the
        // previous page's signal does not count.
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, std::chrono::seconds(20)));
        // Waits for either outcome, so a wrong one fails at the comparison below instead of
        // running into the timeout.
        ASSERT_TRUE(waitUntil(
            [&] { return view.title() == QLatin1String("load") || view.title() == "error"; },
            std::chrono::seconds(20)))
            << server->baseUrl();
        EXPECT_EQ(view.title().toStdString(), expected) << server->baseUrl();
    }
    // One request here shows that the empty list of the TLS server means a refusal, not an idle
    // view.
    EXPECT_EQ(plain.requests().size(), 1u);
    EXPECT_TRUE(secure.requests().empty()) << "an untrusted peer got a request";
}

}  // namespace
}  // namespace library
