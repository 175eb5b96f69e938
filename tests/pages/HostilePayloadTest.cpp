// One hostile value in every field of every answer, through every page generator (finished with
// its content policy as the service writes it): the parsed page holds nothing that could run
// script, load a resource or leave its block.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/BookListPages.h"
#include "pages/CategoryPage.h"
#include "pages/ChartPage.h"
#include "pages/ContentPolicy.h"
#include "pages/DetailPage.h"
#include "pages/HomePage.h"
#include "pages/LoginPage.h"
#include "pages/SearchPages.h"
#include "tests/support/HostileAnswers.h"

namespace library::pages {
namespace {

// Fills the same answers once with the hostile value and once with a plain "x", runs both through
// the generators and compares the two lists entry by entry. everyPage builds the lists, dangers
// parses a page with libxml2 and reports what could act in it, and structure reduces a page to its
// elements so that the two versions can be compared. Handlers, script addresses, links and
// http-equiv values are matched against known forms, so a generator that writes a new form needs
// it added here. The last test reads a generated script as text with isScriptString, which
// isOwnHandler uses too.
constexpr std::string_view Base = "http://127.0.0.1:8765";
constexpr std::string_view kNonce = "bm9uY2Utb2YtdGhlLXRlc3Q=";

using testing::filledWith;
using testing::kHostileValue;

// The name is more than a trace label: dangers skips the policy checks for an entry called
// "department boxes", so the spelling must match in both places.
struct Generated {
    std::string name;
    std::string page;
};

// Every page the generators write, each as the service writes it, and the markup the category
// page puts in later.
std::vector<Generated> everyPage(const std::string& v) {
    const testing::HostileAnswers answers(v);
    const Json& client = answers.client;
    const Json& banners = answers.banners;
    const Json& books = answers.books;
    const Json& home = answers.home;
    const Json& detail = answers.detail;
    const Json& menu = answers.menu;
    // The fragments are markup the page receives later; passing them lets the policy carry hashes
    // for handlers that the page's own text does not hold yet.
    const auto finished = [](const std::string& page,
                             const std::vector<std::string>& fragments = {}) {
        return withContentPolicy(page, kNonce, fragments);
    };
    std::vector<Generated> all;
    all.push_back({"login", finished(renderLoginPage(client, Base))});
    const std::string homePage = renderHomePage(client, banners, home, Base, 1);
    all.push_back({"home", finished(homePage)});
    all.push_back({"home, next page",
                   finished(patchHomePage(finished(homePage), home, Base, LoadMoreButton::Shown))});
    all.push_back({"section", finished(renderSectionDetailPage(books, v, Base))});
    all.push_back({"category", finished(renderCategoryPage(menu), departmentFragments(menu))});
    for (const std::string& fragment : departmentFragments(menu)) {
        all.push_back({"department boxes", fragment});
    }
    all.push_back(
        {"category content", finished(renderCategoryContentPage(books, v, "Kategori", Base))});
    for (const ChartKind kind : {ChartKind::TopRead, ChartKind::LastRead, ChartKind::LastView}) {
        const std::string first = renderChartFirstPage(kind, client, books, Base);
        all.push_back({"chart", finished(first)});
        all.push_back(
            {"chart, next page", finished(patchChartPage(finished(first), kind, books, 2, Base))});
    }
    all.push_back({"detail", finished(renderDetailPage(client, detail, "search"))});
    all.push_back({"search", finished(renderSearchResultPage(client, books, 1, v, v, Base))});
    all.push_back(
        {"sentence search", finished(renderSentenceResultPage(client, books, 1, v, Base))});
    return all;
}

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Recovery mode builds a tree from broken markup too, and a bare fragment gets html and body
// elements around it. NONET keeps the parser off the network. Nodes are valid only while the
// returned Document lives.
Document parsed(const std::string& page) {
    return {htmlReadMemory(
                page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
            &xmlFreeDoc};
}

std::string text(const xmlChar* value) {
    return value ? reinterpret_cast<const char*>(value) : "";
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Visits a node before its children, then goes on to its later siblings at the same depth; a null
// node ends the recursion.
void walk(xmlNode* node, const std::function<void(xmlNode*, int)>& visit, int depth = 0) {
    for (; node; node = node->next) {
        visit(node, depth);
        walk(node->children, visit, depth + 1);
    }
}

// An absent attribute and an empty one both come back as "". Character references in the value are
// already decoded, and libxml2's copy is released through xmlFree.
std::string attribute(xmlNode* element, const char* name) {
    const std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)), xmlFree);
    return text(value.get());
}

// A JavaScript string literal in single quotes, with backslash escapes, that ends before `end`.
bool isScriptString(std::string_view s, std::size_t& at) {
    // at has to stand on the opening quote and, on success, ends just past the closing one: for
    // 'a\'b',1 it moves from 0 to 6, the comma. After a failure it may lie beyond the end of the
    // text.
    if (at >= s.size() || s[at] != '\'') {
        return false;
    }
    for (++at; at < s.size(); ++at) {
        // Skipping whatever follows a backslash keeps an escaped quote from ending the string.
        if (s[at] == '\\') {
            ++at;
        } else if (s[at] == '\'') {
            ++at;
            return true;
        } else if (s[at] == '\r' || s[at] == '\n') {
            return false;
        }
    }
    return false;
}

// The handlers the generators write: the search icon's, or one `app` call whose arguments are
// script strings or numbers.
bool isOwnHandler(std::string_view h) {
    if (h == "$('#submitSearch').submit();") {
        return true;
    }
    if (!h.starts_with("app.")) {
        return false;
    }
    std::size_t at = 4;
    while (at < h.size() && std::isalpha(static_cast<unsigned char>(h[at]))) {
        ++at;
    }
    if (at >= h.size() || h[at++] != '(') {
        return false;
    }
    // Arguments are quoted strings or runs of digits with a bare comma between them; a space, a
    // minus sign or a variable name is rejected.
    while (at < h.size() && h[at] != ')') {
        if (h[at] == '\'') {
            if (!isScriptString(h, at)) {
                return false;
            }
        } else if (std::isdigit(static_cast<unsigned char>(h[at]))) {
            while (at < h.size() && std::isdigit(static_cast<unsigned char>(h[at]))) {
                ++at;
            }
        } else {
            return false;
        }
        if (at < h.size() && h[at] == ',') {
            ++at;
        }
    }
    // Nothing may follow the call. In app.x('1');alert(1) the loop stops at index 9, rest is
    // ");alert(1)" and the handler is refused. Without a closing parenthesis rest is empty and
    // fails too.
    const std::string_view rest = h.substr(std::min(at, h.size()));
    return rest == ")" || rest == ");";
}

// Anything that matches no prefix fails, such as data: or //host. An empty address fails as well,
// so callers rule that out first.
bool isWebOrLocalAddress(const std::string& address) {
    const std::string a = lower(address);
    return a.starts_with("http://") || a.starts_with("https://") || a.starts_with("img/") ||
           a.starts_with("js/") || a.starts_with("css/") || a.starts_with("plugins/");
}

// The hash source the page's policy must carry for this inline text.
std::string hashSourceOf(const std::string& inlineText) {
    // With one inline text, the first sha256 source is that text's own. The hash covers the exact
    // characters, so pass the decoded attribute value and not a lower-case copy.
    const std::string policy = contentPolicy(kNonce, std::vector{inlineText});
    const auto start = policy.find("'sha256-");
    return policy.substr(start, policy.find('\'', start + 1) - start + 1);
}

// What the hostile value could do in the page; empty when nothing.
std::vector<std::string> dangers(const Generated& generated) {
    std::vector<std::string> found;
    const Document document = parsed(generated.page);
    // The policy needs a walk of its own, because the second walk looks up each handler's hash in
    // it.
    std::string policy;
    walk(xmlDocGetRootElement(document.get()), [&](xmlNode* node, int) {
        if (node->type == XML_ELEMENT_NODE && lower(text(node->name)) == "meta" &&
            attribute(node, "http-equiv") == "Content-Security-Policy") {
            policy = attribute(node, "content");
        }
    });
    const bool fragment = generated.name == "department boxes";
    if (!fragment && policy.empty()) {
        found.push_back("no content policy");
    }
    walk(xmlDocGetRootElement(document.get()), [&](xmlNode* node, int) {
        if (node->type == XML_COMMENT_NODE &&
            text(node->content).find("alert(") != std::string::npos) {
            found.push_back("a comment holds the payload");
        }
        if (node->type != XML_ELEMENT_NODE) {
            return;
        }
        const std::string name = lower(text(node->name));
        for (const char* never : {"iframe", "frame", "frameset", "object", "embed", "applet",
                                  "base", "svg", "math", "video", "audio", "source"}) {
            if (name == never) {
                found.push_back("element " + name);
            }
        }
        if (name == "form" && !attribute(node, "action").empty()) {
            found.push_back("form to " + attribute(node, "action"));
        }
        if (name == "script") {
            // Here file means a script with a src and no content. A script passes as a file with
            // an accepted address or as an inline block without src, and needs the nonce either
            // way; every other mix is reported with the same text.
            const bool file = !attribute(node, "src").empty() && node->children == nullptr;
            const bool own = attribute(node, "nonce") == kNonce;
            if (!own || (!file && !attribute(node, "src").empty()) ||
                (file && !isWebOrLocalAddress(attribute(node, "src")))) {
                found.push_back("script without the nonce");
            }
            for (xmlNode* t = node->children; t; t = t->next) {
                if (text(t->content).find("alert(") != std::string::npos) {
                    found.push_back("the payload in a script block");
                }
            }
        }
        if (name == "style") {
            for (xmlNode* t = node->children; t; t = t->next) {
                const std::string css = lower(text(t->content));
                // A less-than sign could end the block, and a backslash starts a CSS escape that
                // can spell a word this list would otherwise catch.
                for (const char* bad : {"url(", "expression", "@import", "<", "alert", "\\"}) {
                    if (css.find(bad) != std::string::npos) {
                        found.push_back(std::string("style block with ") + bad);
                    }
                }
            }
        }
        if (name == "meta") {
            const std::string equiv = lower(attribute(node, "http-equiv"));
            // Elements without http-equiv, such as the charset one, pass; a refresh, which could
            // send the reader elsewhere, is reported.
            if (!equiv.empty() && equiv != "x-ua-compatible" &&
                equiv != "content-security-policy") {
                found.push_back("meta " + equiv);
            }
        }
        if (name == "link" &&
            !(attribute(node, "rel") == "stylesheet" &&
              lower(attribute(node, "href")).starts_with("css/")) &&
            !lower(attribute(node, "href")).starts_with("plugins/")) {
            found.push_back("link to " + attribute(node, "href"));
        }
        // The name p stands for the payload here, so a generator that gave its own input this name
        // would fail.
        if (name == "input" && !attribute(node, "name").empty() && attribute(node, "name") == "p") {
            found.push_back("the payload's input");
        }
        for (xmlAttr* a = node->properties; a; a = a->next) {
            const std::string attr = lower(text(a->name));
            const std::string value = attribute(node, reinterpret_cast<const char*>(a->name));
            const std::string v = lower(value);
            // Browsers ignore leading blanks in an address, so a blank before javascript: must not
            // hide it. For an all-blank value find_first_not_of gives npos, and min turns that
            // into the length so that substr does not throw.
            const auto trimmed = v.substr(std::min(v.find_first_not_of(" \t\r\n"), v.size()));
            // onclick is the one event attribute accepted. isOwnHandler judges its form, and the
            // hash lookup then checks that this page's policy allows that exact text; a fragment
            // carries no policy, so only the form counts there.
            if (attr.starts_with("on")) {
                if (attr != "onclick" || !isOwnHandler(value)) {
                    found.push_back(attr + "=" + value);
                } else if (!fragment && policy.find(hashSourceOf(value)) == std::string::npos) {
                    found.push_back("handler without its hash: " + value);
                }
            }
            if (attr == "href" || attr == "src" || attr == "data-src" || attr == "action" ||
                attr == "data" || attr == "formaction") {
                if (trimmed.starts_with("javascript:")) {
                    // Compared with the value as written, so a variant with a leading blank or
                    // capitals is reported.
                    if (value != "javascript:void(0);") {
                        found.push_back(attr + "=" + value);
                    } else if (!fragment && policy.find(hashSourceOf(value)) == std::string::npos) {
                        found.push_back("script address without its hash");
                    }
                }
                for (const char* scheme : {"data:", "vbscript:", "file:", "//"}) {
                    if (trimmed.starts_with(scheme)) {
                        found.push_back(attr + "=" + value);
                    }
                }
                // href is exempt because the accepted javascript:void(0); would fail this test.
                // One bad value can be reported twice, here and by the scheme list.
                if (attr != "href" && !value.empty() && !isWebOrLocalAddress(value)) {
                    found.push_back(attr + "=" + value);
                }
            }
            if (attr == "style") {
                // These are plain substring matches: "import" also hits "!important", so an inline
                // style using that is reported.
                for (const char* bad : {"url(", "expression", "import", "javascript", "\\"}) {
                    if (v.find(bad) != std::string::npos) {
                        found.push_back("style=" + value);
                    }
                }
            }
        }
    });
    return found;
}

// The page's element structure, less the formatting the rich text may bring (bare elements of
// its allowlist): a value that left its block would change it.
std::vector<std::string> structure(const std::string& page) {
    std::vector<std::string> shape;
    const Document document = parsed(page);
    walk(xmlDocGetRootElement(document.get()), [&](xmlNode* node, int depth) {
        if (node->type != XML_ELEMENT_NODE) {
            return;
        }
        const std::string name = lower(text(node->name));
        static const std::vector<std::string> formatting = {
            "p", "br", "b", "strong", "i", "em", "u", "ul", "ol", "li", "span", "mark", "a"};
        // An a element with href alone counts as bare, since that is the one attribute the rich
        // text keeps.
        const bool bare =
            node->properties == nullptr || (name == "a" && node->properties->next == nullptr &&
                                            lower(text(node->properties->name)) == "href");
        // The page's own bare elements of these kinds are dropped as well, in both versions alike.
        // walk still counts them, so what stands inside them keeps its depth.
        if (bare && std::find(formatting.begin(), formatting.end(), name) != formatting.end()) {
            return;
        }
        std::string entry = std::to_string(depth) + " " + name;
        // Only attribute names are recorded, as values may differ between the two versions: a td
        // with a class at depth 5 becomes "5 td class".
        for (xmlAttr* a = node->properties; a; a = a->next) {
            entry += " " + text(a->name);
        }
        shape.push_back(entry);
    });
    return shape;
}

TEST(HostilePayload, NothingInAnyPageCanRunLoadOrLeaveItsBlock) {
    const std::vector<Generated> hostile = everyPage(kHostileValue);
    const std::vector<Generated> plain = everyPage("x");
    // This check is fatal because the loop indexes plain with the positions of hostile.
    ASSERT_EQ(hostile.size(), plain.size());
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].name);
        EXPECT_EQ(dangers(hostile[i]), std::vector<std::string>{});
        // Depth counts every element, so formatting that closed its container shows too.
        const auto hostileShape = structure(hostile[i].page);
        const auto plainShape = structure(plain[i].page);
        EXPECT_EQ(hostileShape, plainShape);
    }
}

TEST(HostilePayload, TheDepartmentSwitchScriptIsOneStringLiteral) {
    const Json menu = testing::HostileAnswers(kHostileValue).menu;
    const std::string script = departmentSwitchScript(menu, kHostileValue).value();
    constexpr std::string_view start = "$(\"#categoryContainer\").html(";
    ASSERT_TRUE(script.starts_with(start));
    // at starts on the literal's opening quote and isScriptString moves it past the closing one.
    // Only ");" may remain, so an unescaped quote in the value would end the literal early and
    // fail the comparison.
    std::size_t at = start.size();
    ASSERT_TRUE(isScriptString(script, at));
    EXPECT_EQ(script.substr(at), ");");
}

}  // namespace
}  // namespace library::pages
