// A generated page's content policy: where it stands, the nonce on the page's own script blocks,
// and a patched page finished again with the handlers it now holds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pages/ChartPage.h"
#include "pages/ContentPolicy.h"
#include "pages/LoginPage.h"

namespace library::pages {
namespace {

// Each test renders a page, finishes it with withContentPolicy and searches the resulting text. No
// HTML parser is involved, so the checks depend on exact spelling, quotes and line ends. Expected
// hashes are not written out: hashOf has contentPolicy make a policy for a single handler and cuts
// the hash source from it, so the page's policy is compared with contentPolicy's own result and
// not with a fixed digest. The second test uses two nonces to tell the two finishing passes apart.
constexpr std::string_view Base = "http://127.0.0.1:8765";
const std::string kNonce = "MDEyMzQ1Njc4OWFiY2RlZg==";
const std::string kOtherNonce = "ZmVkY2JhOTg3NjU0MzIxMA==";

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Returns the source with both its quotes, as it stands in a policy made for this one handler.
// Without a sha256 source start is npos and substr throws std::out_of_range, which fails the test
// instead of letting it search for an empty string.
std::string hashOf(const std::string& handler) {
    const std::string policy = contentPolicy(kNonce, std::vector{handler});
    const auto start = policy.find("'sha256-");
    return policy.substr(start, policy.find('\'', start + 1) - start + 1);
}

Json chart(std::vector<std::string> ids) {
    Json rows = Json::array();
    for (const auto& id : ids) {
        rows.push_back({{"id_konten", id}, {"judul", "J"}});
    }
    return {{"total", rows.size()}, {"data", rows}};
}

TEST(ContentPolicy, StandsRightAfterTheCharsetAndNoncesTheOwnScriptBlocks) {
    const Json client = {{"data", {{"nama", "P"}}}};
    const std::string page = withContentPolicy(renderLoginPage(client, Base), kNonce);
    const std::string policyLine =
        "<meta charset=\"utf-8\">\r\n<meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'none'; script-src 'nonce-" +
        kNonce + "' 'unsafe-hashes' ";
    ASSERT_NE(page.find(policyLine), std::string::npos);
    // A policy in a meta element does not cover what stands before it, so it has to come ahead of
    // the style block.
    EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>"));
    EXPECT_EQ(count(page, "Content-Security-Policy"), 1u);
    EXPECT_EQ(count(page, "<script>"), 0u);
    EXPECT_EQ(count(page, "<script src="), 0u);
    // The bracket right after the nonce keeps script tags with a src out of this count.
    EXPECT_EQ(count(page, "<script nonce=\"" + kNonce + "\">"), 1u);
    EXPECT_EQ(count(page, "<script nonce=\"" + kNonce + "\" src=\"js/jquery.js\"></script>"), 1u);
    for (const char* allowed :
         {"style-src 'self' 'unsafe-inline'", "img-src 'self' http: https:", "frame-src 'none'",
          "child-src 'none'", "object-src 'none'", "form-action 'none'", "base-uri 'none'"}) {
        EXPECT_NE(page.find(allowed), std::string::npos) << allowed;
    }
    // The login page's handlers and its links' script address, each by its hash.
    for (const char* own : {"app.registerPage()", "app.forgotPass()", "javascript:void(0);"}) {
        EXPECT_NE(page.find(hashOf(own)), std::string::npos) << own;
    }

    EXPECT_THROW(withContentPolicy(page, "short"), std::invalid_argument);
    EXPECT_THROW(withContentPolicy(page, kNonce + "\"><script>"), std::invalid_argument);
    // A page without the charset line is a logic_error, while a bad nonce is an invalid_argument.
    EXPECT_THROW(withContentPolicy("<html><head></head></html>", kNonce), std::logic_error);
}

TEST(ContentPolicy, APatchedPageIsFinishedAgainWithTheHandlersItNowHolds) {
    const std::string first = withContentPolicy(
        renderChartFirstPage(ChartKind::LastRead, {}, chart({"1"}), Base), kNonce);
    EXPECT_NE(first.find(hashOf("app.loadMoreLastRead(2)")), std::string::npos);
    // Row 2 is absent here, so finding its hash after the patch shows that the policy was rebuilt.
    EXPECT_EQ(first.find(hashOf("app.detailFromChart('2')")), std::string::npos);

    const std::string patched = withContentPolicy(
        patchChartPage(first, ChartKind::LastRead, chart({"2"}), 2, Base), kOtherNonce);
    // The new rows' handlers and the new link's; the replaced link's is gone.
    for (const char* handler : {"app.detailFromChart('1')", "app.detailFromChart('2')",
                                "app.bacaSection('2')", "app.loadMoreLastRead(3)"}) {
        EXPECT_NE(patched.find(hashOf(handler)), std::string::npos) << handler;
    }
    EXPECT_EQ(patched.find(hashOf("app.loadMoreLastRead(2)")), std::string::npos);
    // One policy, with the new nonce on every block.
    EXPECT_EQ(count(patched, "Content-Security-Policy"), 1u);
    // Counts leftovers of the first nonce in the policy as well as in the script tags.
    EXPECT_EQ(count(patched, kNonce), 0u);
    EXPECT_EQ(count(patched, "<script nonce=\"" + kOtherNonce + "\">"), 1u);
    EXPECT_EQ(count(patched, "<script nonce=\"" + kOtherNonce + "\" src=\"js/main.js\"></script>"),
              1u);
}

}  // namespace
}  // namespace library::pages
