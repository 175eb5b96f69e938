/*
 * Builds the whole login page as one string, from the document type to the closing html tag. The
 * partner settings are read first, so a value that cannot be read raises its exception before any
 * page text exists. The colours go into inline style rules, the logo and the name into the body,
 * and the script at the end hands the two form values to the app object.
 */
#include "pages/LoginPage.h"

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/PartnerSettings.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

std::string renderLoginPage(const Json& clientJson, std::string_view baseUrl) {
    const PartnerSettings partner = PartnerSettings::fromClientJson(clientJson);
    // Each rule ends in its own CR LF because pageHead appends the block as it stands; without it
    // the closing style tag would share the last rule's line. A button colour of #336699 makes the
    // last rule "a { color: #336699; }".
    const std::string rules =
        ".btn-style { color: #ffffff; background-color: " + partner.warnaButtonLogin + "; }\r\n" +
        ".btn-style:hover { color: #ffffff; background-color: " + partner.warnaHoverButtonLogin +
        "; }\r\n" + "a { color: " + partner.warnaButtonLogin + "; }\r\n";

    PageText page;
    page.append(pageHead(SheetSet::L, "Please Login", rules, /*noJsClass=*/true));
    page.line("<body>");
    page.line("<div class=\"container\">");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-md-4 col-xs-12 col-sm-4 col-md-offset-4 login-register-wrapper\">");
    page.line("<img src=\"" + htmlEscape(logoUrl(baseUrl, partner.logoLogin)) +
              "\" alt=\"logo\" class=\"img-responsive center-block\">");
    page.line("<h2 class=\"text-center\">" + htmlEscape(partner.nama) + "</h2>");
    page.line(
        "<p class=\"text-center mb30\">Belum punya akun? Daftar <a href=\"javascript:void(0);\" "
        "onClick=\"app.registerPage()\">di sini</a></p>");
    page.line("<form id=\"login_form\">");
    page.line("<div class=\"form-group\">");
    page.line("<label for=\"email\">Email</label>");
    page.line(
        "<input type=\"email\" name=\"email\" id=\"email\" class=\"form-control\" "
        "placeholder=\"Email\">");
    page.line("</div>");
    page.line("<div class=\"form-group\">");
    page.line("<label for=\"kata_sandi\">Kata Sandi</label>");
    page.line(
        "<input type=\"password\" name=\"kata_sandi\" id=\"kata_sandi\" class=\"form-control\" "
        "placeholder=\"Kata Sandi\">");
    page.line("</div>");
    page.line(
        "<a href=\"javascript:void(0);\" class=\"forgot-password pull-right mb15\" "
        "onClick=\"app.forgotPass()\">Lupa kata sandi?</a>");
    page.line("<button type=\"submit\" class=\"btn btn-style btn-block mt10 mb30\">Login</button>");
    page.line("</form>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    // jQuery has to load before the inline script below, which uses $ as soon as it runs.
    page.append(footerScripts(ScriptSet::Login));
    page.line("<script>");
    page.line("function login() {");
    page.line("    var email = document.getElementsByName('email')[0].value;");
    page.line("    var pass = document.getElementsByName('kata_sandi')[0].value;");
    page.line("    app.executeLogin(email,pass);");
    page.line("}");
    page.line("$('#login_form').submit(function (e) {");
    // Stops the browser's own form submission, which would reload the page instead of leaving the
    // login to the app.
    page.line("    e.preventDefault();");
    page.line("    login();");
    page.line("});");
    page.line("</script>");
    page.line("</body>");
    page.line("</html>");
    // The rvalue overload of str() moves the text out instead of copying the page.
    return std::move(page).str();
}

}  // namespace library::pages
