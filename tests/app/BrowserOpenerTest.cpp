/*
 * Checks which URLs the opener passes on to the browser, which it turns down, and what it shows
 * when the browser does not open. A callback stands in for the browser: it records each URL and
 * answers with a flag the test sets, so nothing is launched. The tests then compare the recorded
 * URLs and dialogs, which start empty because GoogleTest builds a new fixture for each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>
#include <vector>

#include "app/BrowserOpener.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

class BrowserOpenerTest : public ::testing::Test {
protected:
    // With create set to false the path is returned but no file is written, which gives a test a
    // missing file.
    QString fileIn(const QString& name, bool create = true) const {
        const QString path = QDir(folder.path()).filePath(name);
        if (create) {
            // The temporary stream closes at the end of this statement, so the content is written
            // before the path is used.
            std::ofstream(path.toStdString()) << "<p>entri</p>\r\n";
        }
        return path;
    }

    QTemporaryDir folder;
    testing::RecordingDialogs dialogs;
    std::vector<QUrl> opened;
    bool browserOpens = true;
    // Declared last because it takes dialogs by name and its callback uses opened and
    // browserOpens; members are built in declaration order.
    BrowserOpener opener{[this](const QUrl& url) {
                             opened.push_back(url);
                             return browserOpens;
                         },
                         dialogs};
};

TEST_F(BrowserOpenerTest, OnlyWebAddressesGoToTheBrowser) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://contoh.example/tautan?a=1&b=2", true},
        {"http://127.0.0.1:8080/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<p>x</p>", false},
        {"mailto:a@b.c", false},
        {"ftp://files.example/x", false},
        {"http:///tanpa-host", false},
    };
    for (const auto& c : cases) {
        // The callback only appends, so without this a URL from an earlier case would spoil the
        // comparison.
        opened.clear();
        const QUrl address(QString::fromLatin1(c.address));
        EXPECT_EQ(opener.openWebAddress(address), c.opens) << c.address;
        EXPECT_EQ(opened, c.opens ? std::vector<QUrl>{address} : std::vector<QUrl>{}) << c.address;
    }
    // Refused addresses are turned down silently.
    EXPECT_TRUE(dialogs.shown().empty());
}

// A file goes out only as the saved page it is: an HTML file that exists, named by a file URL.
TEST_F(BrowserOpenerTest, OnlyASavedHtmlFileIsOpenedAsAFile) {
    ASSERT_TRUE(folder.isValid());
    // A directory whose name ends like a page: the suffix alone must not be enough.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.html")));
    const QUrl saved = QUrl::fromLocalFile(fileIn(QStringLiteral("Daftar Pustaka.HTML")));
    EXPECT_TRUE(opener.openSavedFile(saved));
    EXPECT_EQ(opened, std::vector<QUrl>{saved});

    opened.clear();
    // Same existing file as the accepted one, so only the query can cause the refusal.
    QUrl withQuery = saved;
    withQuery.setQuery(QStringLiteral("x=1"));
    const QUrl refused[] = {
        QUrl::fromLocalFile(fileIn(QStringLiteral("pintasan.desktop"))),
        QUrl::fromLocalFile(fileIn(QStringLiteral("jalankan.sh"))),
        QUrl::fromLocalFile(fileIn(QStringLiteral("hilang.html"), false)),
        QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("folder.html"))),
        withQuery,
        QUrl(QStringLiteral("https://contoh.example/entri.html")),
    };
    for (const QUrl& file : refused) {
        EXPECT_FALSE(opener.openSavedFile(file)) << file.toString().toStdString();
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(BrowserOpenerTest, OneBoxSaysSoWhenNoBrowserOpens) {
    browserOpens = false;
    EXPECT_FALSE(opener.openWebAddress(QUrl(QStringLiteral("https://contoh.example/a"))));
    const QString saved = fileIn(QStringLiteral("entri.html"));
    EXPECT_FALSE(opener.openSavedFile(QUrl::fromLocalFile(saved)));
    ASSERT_EQ(dialogs.shown().size(), 2U);
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Warning);
    // The box names a saved file by its plain path, not its file URL.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  std::string(BrowserOpener::kNotOpened) + "https://contoh.example/a",
                  std::string(BrowserOpener::kNotOpened) + saved.toStdString()}));
}

}  // namespace
}  // namespace library
