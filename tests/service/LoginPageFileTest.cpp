/*
 * Renders the login page from partner settings that the server delivers and checks the written
 * file and the view's load call, then the error box when the page cannot be built. In both tests
 * getClientJson has to run before renderLoginHtmlFile, which takes its values from the fetched
 * settings.
 */
#include <gtest/gtest.h>

#include "service/FoliraLib.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/RecordingBrowserView.h"

namespace library::testing {
namespace {

using LoginPageFile = ServiceTest;

TEST_F(LoginPageFile, IsWrittenFromThePartnerSettingsAndLoadedByItsFileUrl) {
    server.reply({.body = R"({"code":"200","msg":"OK","data":{"nama":"Perpustakaan Kota & Desa",
        "warna_button_login":"#1565c0","logo_login":"masuk.png"}})"});
    service->getClientJson();
    RecordingBrowserView view;

    service->renderLoginHtmlFile(view);

    EXPECT_TRUE(dialogs.shown().empty());
    const std::string page = readBytes(dataPath() / "login.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n")) << "no byte-order mark, CR LF lines";
    // The name comes from JSON as plain text, so its & has to be escaped for HTML.
    EXPECT_NE(page.find("Perpustakaan Kota &amp; Desa"), std::string::npos);
    // The settings hold a bare file name; the page needs it as a full address under the service's
    // base URL.
    EXPECT_NE(page.find(server.baseUrl() + "/prod/img/logo/masuk.png"), std::string::npos);
    ASSERT_EQ(view.calls().size(), 1u);
    EXPECT_EQ(view.calls()[0].operation, RecordingBrowserView::Operation::Load);
    const std::string url = view.lastLoadedUrl();
    EXPECT_TRUE(url.starts_with("file:///")) << url;
    EXPECT_TRUE(url.ends_with("/login.html")) << url;
}

TEST_F(LoginPageFile, FailureShowsItsTagAndLoadsNothing) {
    // The reply itself is a success, and the null name is what makes the page fail later, on
    // rendering.
    server.reply({.body = R"({"code":"200","msg":"OK","data":{"nama":null}})"});
    service->getClientJson();
    RecordingBrowserView view;

    service->renderLoginHtmlFile(view);

    // Checked first because the lines below index the only dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.starts_with("Error Exception #660 : "))
        << dialogs.shown()[0].text;
    EXPECT_TRUE(view.calls().empty());
}

}  // namespace
}  // namespace library::testing
