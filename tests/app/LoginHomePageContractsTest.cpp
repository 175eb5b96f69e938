// The login and home pages as the service context generates them, loaded from the data folder into
// a real view with the script bridge: every clickable element delivers its `app` message with its
// typed arguments, awkward values unchanged, and the elements that must not send anything do not.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "service/FoliraLib.h"
#include "tests/app/PageContract.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::message;
using testing::waitUntil;
using S = std::string;
using Messages = std::vector<ProcessMessage>;

// Values a page must hand back exactly as they were typed or sent.
const S kQuoteId = "k'7\\";
const S kTrickyTitle = "Jum'at \\ \"kutip\" <b> & ü";
const S kTrickyPassword = "Sandi'1 \\ \"ü\" &<";
const S kBannerLink = "https://contoh.example/promo?a=1&b='x'#\"atas\"";

// The client context with the login page's introduction.
Json partner() {
    Json answer = testing::clientContextAnswer();
    answer["data"]["keterangan_intro"] = "Selamat datang";
    answer["data"]["foto_intro"] = "http://127.0.0.1:9/intro.png";
    return answer;
}

Json tile(const S& id) {
    return {{"id_konten", id}, {"img", "c.png"}, {"judul", "Buku " + id}, {"penulis", "A"},
            {"stok", 1},       {"qty", 2},       {"nilai_rate", 4}};
}

Json section(const S& id, const S& title, std::vector<S> ids) {
    Json rows = Json::array();
    for (const S& book : ids) {
        rows.push_back(tile(book));
    }
    return {{"id", id}, {"judul_section", title}, {"rows", rows}};
}

Json homeAnswer(Json sections) {
    return {{"code", "200"}, {"count", sections.size()}, {"total", 9}, {"data", sections}};
}

// Two banners that lead somewhere and four that lead nowhere, in between.
Json banners() {
    Json none = {{"img", "b3.png"}};
    Json empty = {{"img", "b4.png"}, {"url_link", ""}};
    Json hash = {{"img", "b5.png"}, {"url_link", "#"}};
    Json null = {{"img", "b6.png"}, {"url_link", nullptr}};
    return {{"code", "200"},
            {"data", Json::array({{{"img", "b1.png"}, {"url_link", kBannerLink}},
                                  none,
                                  empty,
                                  hash,
                                  null,
                                  {{"img", "b2.png"}, {"url_link", "http://b.example"}}})}};
}

ServiceOptions options() {
    ServiceOptions options;
    options.baseUrl = "http://127.0.0.1:9";  // nothing answers: pictures stay placeholders
    return options;
}

class LoginHomePageContracts : public testing::PageContractTest {
protected:
    LoginHomePageContracts() : PageContractTest(options()) {}

    // Loads the page the generator last loaded into its view, as the real view would.
    bool showGenerated() {
        // jQuery and the page's own ready code have run; the browser's navigation is off, so a
        // link's "href" cannot take the page away between clicks.
        return loadGenerated() &&
               waitUntil([&] { return evaluate("document.readyState === 'complete'").toBool(); }) &&
               evaluate(
                   "document.addEventListener('click', function (e) {"
                   "  if (!(e.target.type === 'submit')) e.preventDefault(); }, true);"
                   "typeof $ === 'function'")
                   .toBool();
    }
    // Runs the script, then clicks the sentinel, and returns every message up to and including
    // the sentinel's: whatever the script sent arrives before it, in order.
    Messages runThenSentinel(const QString& script, const QString& sentinel,
                             const ProcessMessage& sentinelMessage) {
        received.clear();
        evaluate(script + ";" + sentinel + "; 0");
        EXPECT_TRUE(waitUntil([&] {
            return !received.empty() && received.back() == sentinelMessage;
        })) << ::testing::PrintToString(received);
        return received;
    }
    // Clicks every element with a click handler inside `scope`, in document order, and returns
    // the messages that arrive. The copies the banner carousel adds at its ends for wrapping
    // around are left out: each element is clicked once, in the page's own order.
    Messages clickAll(const QString& scope, std::size_t expected) {
        received.clear();
        const int clicked =
            evaluate("(function () { var all = $('" + scope +
                     " [onclick]').filter(function () { return !$(this).closest('.slick-cloned')"
                     ".length; }); all.each(function () { this.click(); }); return all.length; "
                     "})()")
                .toInt();
        EXPECT_EQ(static_cast<std::size_t>(clicked), expected);
        waitUntil([&] { return received.size() >= expected; });
        // A message too many would arrive right behind the others.
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        return received;
    }
};

QString fillLogin(const S& email, const S& password) {
    const auto literal = [](const S& text) {
        return QString::fromStdString(Json(text).dump());  // a JavaScript string literal
    };
    return "$('#email').val(" + literal(email) + "); $('#kata_sandi').val(" + literal(password) +
           ");";
}

// The "Login" button, as the member presses it: the browser checks the form before it submits.
const QString kPressLogin = "document.querySelector('#login_form button[type=submit]').click()";

TEST_F(LoginHomePageContracts, LoginPageLinksAndTheSubmit) {
    service.ClientJson = partner();
    service.renderLoginHtmlFile(recorder);
    ASSERT_TRUE(showGenerated()) << recorder.lastLoadedUrl();

    // "di sini" and "Lupa kata sandi?" are the page's only click handlers.
    EXPECT_EQ(clickAll("body", 2),
              (Messages{message("register"), message("forgotPass", {S("forgotPass")})}));

    // The fields' current values, as typed.
    received.clear();
    evaluate(fillLogin("demo@perpustakaan.example", kTrickyPassword) + kPressLogin);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(),
              message("login", {S("demo@perpustakaan.example"), kTrickyPassword}));

    // Both fields empty: the page makes no check of its own.
    const ProcessMessage empty = message("login", {S(), S()});
    EXPECT_EQ(runThenSentinel(fillLogin("", ""), kPressLogin, empty), Messages{empty});

    // A badly formed address: the browser refuses the form, nothing is sent; the next press with
    // a good address goes through.
    const ProcessMessage good = message("login", {S("a@b.example"), S("x")});
    EXPECT_EQ(runThenSentinel(fillLogin("bukan-email", "x") + kPressLogin,
                              fillLogin("a@b.example", "x") + kPressLogin, good),
              Messages{good});
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(LoginHomePageContracts, HomePageBannersTabsSectionsAndMenu) {
    service.ClientJson = partner();
    service.BannerJson = banners();
    service.HomeContentJson = homeAnswer(
        Json::array({section("7", kTrickyTitle, {kQuoteId, "9"}), section("8", "Baru", {})}));
    service.renderHomeHtmlFile(recorder, 1);
    ASSERT_TRUE(showGenerated()) << recorder.lastLoadedUrl();

    const Messages firstSections = {message("homeDetail", {S("7"), kTrickyTitle}),
                                    message("detail", {kQuoteId}), message("detail", {S("9")}),
                                    message("homeDetail", {S("8"), S("Baru")})};
    Messages expected = {
        // The header: the search icon submits the empty search; the account menu.
        message("searching", {S(), S("Semua"), std::int32_t{1}}),
        message("account"),
        message("logout"),
        // Only the banners with a real link.
        message("openBanner", {kBannerLink}),
        message("openBanner", {S("http://b.example")}),
        message("topChart"),
        message("lastRead"),
        message("lastView"),
        message("loadKategori"),
    };
    expected.insert(expected.end(), firstSections.begin(), firstSections.end());
    expected.push_back(message("loadMore"));
    EXPECT_EQ(clickAll("body", expected.size()), expected);

    // A banner without a link answers no click.
    const QString bannerPictures = "$('.banner .slick-slide:not(.slick-cloned) img')";
    EXPECT_EQ(evaluate(bannerPictures + ".length").toInt(), 6);
    const ProcessMessage kategori = message("loadKategori");
    EXPECT_EQ(runThenSentinel(bannerPictures + ".slice(1, 5).each(function () { this.click(); })",
                              "$('.category-list li').last()[0].click()", kategori),
              Messages{kategori});

    // "Selebihnya" adds the next sections, whose links work as the first ones do.
    service.HomeContentJson = homeAnswer(Json::array({section("9", "Lanjutan", {"31"})}));
    service.renderHomeHtmlFile(recorder, 2);
    ASSERT_TRUE(showGenerated());
    expected = firstSections;
    expected.push_back(message("homeDetail", {S("9"), S("Lanjutan")}));
    expected.push_back(message("detail", {S("31")}));
    EXPECT_EQ(clickAll("#myBooks", expected.size()), expected);
    EXPECT_TRUE(dialogs.texts().empty());
}

// A home page taller than the view: the covers and the rows near the view are set up as it shows,
// the rest as the member scrolls to them, and every star display shows its book's value.
TEST_F(LoginHomePageContracts, HomePageSetsUpWhatTheMemberReaches) {
    service.ClientJson = partner();
    service.BannerJson = banners();
    Json sections = Json::array();
    for (int s = 0; s < 12; ++s) {
        std::vector<S> ids;
        for (int b = 0; b < 8; ++b) {
            ids.push_back(std::to_string(s * 8 + b));
        }
        sections.push_back(section(std::to_string(s), "Bagian " + std::to_string(s), ids));
    }
    Json answer = homeAnswer(sections);
    for (Json& row : answer["data"]) {
        for (Json& book : row["rows"]) {
            book["nilai_rate"] = std::stoi(book["id_konten"].get<S>()) % 6;
        }
    }
    service.HomeContentJson = answer;
    service.renderHomeHtmlFile(recorder, 1);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(showGenerated()) << recorder.lastLoadedUrl();

    // Per row: on screen, a carousel, and how many of its own covers have been asked for.
    const QString rowsNow =
        "JSON.stringify($('#myBooks .multiple-items').map(function () {"
        "  return [[this.getBoundingClientRect().top < window.innerHeight,"
        "    $(this).hasClass('slick-initialized'),"
        "    $(this).find('.list-item-wrap:not(.slick-cloned) img').filter(function () {"
        "      return this.getAttribute('src') === this.getAttribute('data-src'); }).length]];"
        "}).get())";
    const auto rows = [&] { return Json::parse(evaluate(rowsNow).toString().toStdString()); };
    // Without a scroll, and whatever moves while fonts and pictures arrive: every row on screen
    // and the first one below the view become carousels with their covers asked for; the last
    // row, screens away, waits.
    Json now;
    const auto settled = [&] {
        now = rows();
        if (now.size() != 12 || !now[0][0].get<bool>()) {
            return false;
        }
        std::size_t row = 0;
        for (; row < now.size() && now[row][0].get<bool>(); ++row) {
            if (!now[row][1].get<bool>() || now[row][2].get<int>() == 0) {
                return false;
            }
        }
        return row + 1 < now.size() && now[row][1].get<bool>();
    };
    ASSERT_TRUE(waitUntil(settled)) << now;
    EXPECT_FALSE(now.back()[1].get<bool>()) << now;
    EXPECT_EQ(now.back()[2].get<int>(), 0) << now;

    evaluate("window.scrollTo(0, document.body.scrollHeight)");
    EXPECT_TRUE(waitUntil([&] {
        now = rows();
        return now.back()[1].get<bool>() && now.back()[2].get<int>() > 0;
    })) << now;

    // Each display: five empty and five filled stars, filled to the value, titled with it.
    const Json stars = Json::parse(
        evaluate("JSON.stringify($('#myBooks input.rating-detail').map(function () {"
                 "  var rating = $(this).closest('.rating-stars');"
                 "  return [[Number(this.value), rating.find('.empty-stars .star').length,"
                 "    rating.find('.filled-stars .star').length,"
                 "    rating.find('.filled-stars')[0].style.width, rating.attr('title')]];"
                 "}).get())")
            .toString()
            .toStdString());
    const std::vector<S> titles = {"Not Rated",   "One Star",   "Two Stars",
                                   "Three Stars", "Four Stars", "Five Stars"};
    std::set<int> values;
    for (const Json& display : stars) {
        const int value = display[0].get<int>();
        values.insert(value);
        EXPECT_EQ(display[1], 5) << display;
        EXPECT_EQ(display[2], 5) << display;
        EXPECT_EQ(display[3], std::to_string(value * 20) + "%") << display;
        EXPECT_EQ(display[4], titles.at(static_cast<std::size_t>(value))) << display;
    }
    EXPECT_EQ(values.size(), 6u);
}

}  // namespace
}  // namespace library
