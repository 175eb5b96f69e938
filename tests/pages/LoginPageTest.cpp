/*
 * Renders the login page from a partner reply and looks for exact pieces of HTML in the result.
 * The partner helper wraps a data object in the reply's envelope, so each test states only the
 * members it needs. Most checks are substring searches, which leave the rest of the page free to
 * change; the line-end test walks the whole text instead.
 */
#include <gtest/gtest.h>

#include "pages/LoginPage.h"

namespace library::pages {
namespace {

// dataJson is pasted in as raw JSON, so it must be a complete value; a malformed one makes parse
// throw before any page is rendered.
Json partner(const std::string& dataJson) {
    return Json::parse(R"({"code": "200", "msg": "", "data": )" + dataJson + "}");
}

const Json kPartner = partner(R"({"warna_header": "#0d47a1", "warna_button_login": "#1565c0",
    "warna_hover_button_login": "#0d47a1", "warna_hover_baca": "#2e7d32", "logo": "logo.png",
    "logo_login": "logo login.png", "nama": "Perpustakaan <Kota> & Sekitarnya"})");

bool contains(const std::string& page, const std::string& part) {
    return page.find(part) != std::string::npos;
}

TEST(LoginPage, CarriesThePartnersLookAndTheThreeAppCalls) {
    const std::string page = renderLoginPage(kPartner, "http://127.0.0.1:8765");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html class=\"no-js\" lang=\"en\">\r\n"));
    EXPECT_TRUE(contains(page, "<title>Please Login</title>"));
    EXPECT_TRUE(contains(page, ".btn-style { color: #ffffff; background-color: #1565c0; }"));
    EXPECT_TRUE(contains(page, ".btn-style:hover { color: #ffffff; background-color: #0d47a1; }"));
    EXPECT_TRUE(contains(page, "a { color: #1565c0; }"));
    // The picture comes from logo_login, not logo, and the space in its name reaches the address
    // unchanged.
    EXPECT_TRUE(contains(page, "src=\"http://127.0.0.1:8765/prod/img/logo/logo login.png\""));
    EXPECT_TRUE(contains(page,
                         "<h2 class=\"text-center\">Perpustakaan &lt;Kota&gt; &amp; "
                         "Sekitarnya</h2>"));
    EXPECT_TRUE(contains(page, "onClick=\"app.registerPage()\">di sini</a>"));
    EXPECT_TRUE(contains(page, "onClick=\"app.forgotPass()\">Lupa kata sandi?</a>"));
    EXPECT_TRUE(contains(page, "app.executeLogin(email,pass);"));
    EXPECT_TRUE(contains(page, "<input type=\"email\" name=\"email\""));
    EXPECT_TRUE(contains(page,
                         "<script src=\"js/jquery.js\"></script>\r\n"
                         "<script src=\"js/bootstrap.min.js\"></script>\r\n"));
}

TEST(LoginPage, EveryLineEndsInCrLf) {
    const std::string page = renderLoginPage(kPartner, "http://h");
    // Also makes sure there is at least one line feed, so the loop below cannot pass by finding
    // none.
    ASSERT_TRUE(page.ends_with("</html>\r\n"));
    for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
        // A line feed at position 0 would make at - 1 wrap round to a huge index.
        ASSERT_GT(at, 0u);
        EXPECT_EQ(page[at - 1], '\r') << "bare LF at " << at;
    }
}

TEST(LoginPage, EmptyOrAbsentColoursLeaveEmptyDeclarations) {
    const std::string page =
        renderLoginPage(partner(R"({"warna_button_login": "", "nama": "X"})"), "http://h");
    EXPECT_TRUE(contains(page, ".btn-style { color: #ffffff; background-color: ; }"));
    EXPECT_TRUE(contains(page, ".btn-style:hover { color: #ffffff; background-color: ; }"));
}

TEST(LoginPage, NullNameFailsThePage) {
    EXPECT_THROW(renderLoginPage(partner(R"({"nama": null})"), "http://h"), PageDataError);
}

}  // namespace
}  // namespace library::pages
