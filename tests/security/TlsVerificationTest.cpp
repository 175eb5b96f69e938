// The service context talks only to peers whose certificate chains to a trusted authority: no
// request kind, redirect, environment variable or configuration file lets it talk to another.
#include <cstdlib>
#include <functional>
#include <optional>

#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

namespace fs = std::filesystem;

// True when the request got a successful answer.
using Send = std::function<bool(TFoliraLib&, const std::string& tlsBaseUrl)>;

// One way of asking the service for something; the name only tells failures apart.
struct RequestKind {
    std::string name;
    Send send;
};

// Judges by the "code" field inside the JSON answer, not by the HTTP status, so an answer the
// client makes up itself for a failed request counts as a failure as long as its code is not
// "200".
bool answered(const Json& answer) {
    return answerText(answer, "code") == "200";
}

// The one list of request kinds, run against both trusted and untrusted peers. A new kind belongs
// here; its lambda must return true only for a successful answer and send exactly one request,
// because the caller counts them. The two pictures are written first since registration is given
// their paths.
std::vector<RequestKind> everyRequestKind(const fs::path& pictures) {
    writeBytes(pictures / "ktp.jpg", "\xFF\xD8\xFF jpeg");
    writeBytes(pictures / "foto.png", "\x89PNG png");
    const std::string identity = (pictures / "ktp.jpg").string();
    const std::string profile = (pictures / "foto.png").string();
    return {
        {"version check",
         [](TFoliraLib& s, auto&) {
             // The result may hold no answer at all, so it is tested before it is read; none
             // counts as a failure.
             const auto answer = s.checkAppVersionRequest();
             return answer && answered(*answer);
         }},
        {"partner settings", [](TFoliraLib& s, auto&) { return answered(s.getClientJson()); }},
        {"login", [](TFoliraLib& s, auto&) { return answered(s.LoginRequest("a@b.id", "x")); }},
        {"banners", [](TFoliraLib& s, auto&) { return answered(s.BannerRequest()); }},
        {"menu", [](TFoliraLib& s, auto&) { return answered(s.CategoryRequest()); }},
        {"home page", [](TFoliraLib& s, auto&) { return answered(s.HomeRequest(1)); }},
        {"section", [](TFoliraLib& s, auto&) { return answered(s.HomeDetailRequest("1")); }},
        {"category content",
         [](TFoliraLib& s, auto&) { return answered(s.CategoryContentRequest("1", "2")); }},
        {"sub-category content",
         [](TFoliraLib& s, auto&) { return answered(s.SubCategoryContentRequest("1", "2")); }},
        {"chart",
         [](TFoliraLib& s, auto&) { return answered(s.ChartContentRequest("topRead", 1)); }},
        {"detail", [](TFoliraLib& s, auto&) { return answered(s.DetailContentRequest("7")); }},
        {"field search",
         [](TFoliraLib& s, auto&) { return answered(s.SearchContentRequest("judul", "x", 1)); }},
        {"sentence search",
         [](TFoliraLib& s, auto&) { return answered(s.SearchKalimatRequest("kata", 1)); }},
        {"read permission",
         [](TFoliraLib& s, auto&) { return answered(s.ReadPermissionRequest("7")); }},
        {"return", [](TFoliraLib& s, auto&) { return s.BookReturnReply("1", "7", "0").delivered; }},
        {"annotations", [](TFoliraLib& s, auto&) { return s.SaveAnnotationReply("{}").delivered; }},
        {"copied texts", [](TFoliraLib& s, auto&) { return s.SaveCopyTextReply("{}").delivered; }},
        {"password reset",
         [](TFoliraLib& s, auto&) { return answered(s.ForgotPasswordRequest("a@b.id")); }},
        {"read status",
         [](TFoliraLib& s, auto&) { return answered(s.UpdateReadStatusRequest("1", "0")); }},
        {"logout", [](TFoliraLib& s, auto&) { return answered(s.Logoutrequest()); }},
        {"registration",
         [identity, profile](TFoliraLib& s, auto&) {
             // The paths are captured by value because the returned list outlives this function's
             // local strings.
             return answered(s.RegistrationRequest("{}", identity, profile));
         }},
        {"provinces", [](TFoliraLib& s, auto&) { return answered(s.ProvinceListRequest()); }},
        {"cities", [](TFoliraLib& s, auto&) { return answered(s.CityListRequest("1")); }},
        {"districts", [](TFoliraLib& s, auto&) { return answered(s.DistrictListRequest("1")); }},
        {"sub-districts",
         [](TFoliraLib& s, auto&) { return answered(s.SubDistrictListRequest("1")); }},
        {"book file",
         [](TFoliraLib& s, auto&) {
             // A book comes back as raw bytes with no JSON code to look at, so the transfer's
             // outcome and the HTTP status decide.
             const BookDownload book = s.BookFileRequest("buku.pdf");
             return !book.failed() && book.status == 200;
         }},
        {"saved annotations",
         [](TFoliraLib& s, const std::string& base) {
             // This call takes a whole address and not just an id, which is why every Send is also
             // given the server's base address.
             return s.AnnotationFileRequest(base + "/prod/anotasi/7.json").fetched();
         }},
    };
}

// Enough for each kind to succeed: the JSON ones find code "200", and the book file needs only the
// HTTP status.
constexpr auto kReply = R"({"code":"200","msg":"OK","data":[]})";

// Sets environment variables for one scope and restores what was there before.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values) {
        for (auto& [name, value] : values) {
            const char* const old = std::getenv(name.c_str());
            // The old value is copied into a string before setenv, which may invalidate the
            // pointer getenv returned. An unset variable is kept as nullopt, apart from one set to
            // an empty value.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                // A variable that did not exist before is removed again; setting it to "" would
                // leave it present for later tests.
                unsetenv(name.c_str());
            }
        }
    }
    // A copy would restore the same variables a second time, at the end of its own scope.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The key of the second authority's own certificate, beside it.
std::string otherCaKey() {
    return (fs::path(testCertificates().otherCaFile).parent_path() / "other.key").string();
}

class TlsVerification : public ServiceTest {
protected:
    // Declared before the server below, which is built from it: members are initialised in this
    // order.
    const TestCertificates& pki = testCertificates();
    LoopbackHttpServer secure{pki.server};
    // Named after the running test, so the files one test writes stay apart from another's.
    const fs::path scratch = IsolatedEnvironment::current().root() /
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();

    // Each test starts with a successful answer, so a request that wrongly got through would show
    // up as a success.
    void SetUp() override { secure.reply({.body = kReply}); }
};

// The same request kinds reach a trusted peer and fail before sending anything to an untrusted
// one, whichever authority file the client was given (another CA, or none: the system's store).
TEST_F(TlsVerification, EveryRequestKindRefusesAnUntrustedPeer) {
    const auto kinds = everyRequestKind(scratch / "pictures");
    const auto trusting = makeService(secure.baseUrl(), pki.caFile);
    // Both clients get the same user, which leaves the authority file as the only difference
    // between them.
    trusting->user().set({"u-1", "", "tok-1", "", "", "", "2"});
    for (const RequestKind& kind : kinds) {
        const std::size_t before = secure.requests().size();
        EXPECT_TRUE(kind.send(*trusting, secure.baseUrl())) << kind.name;
        // Exactly one more request for each kind. This pass proves that every kind works against
        // this server, so the failures below come from the certificate and not from a broken
        // request.
        EXPECT_EQ(secure.requests().size(), before + 1) << kind.name;
    }

    // The count after the trusted pass; it must not move during both untrusted passes.
    const std::size_t reached = secure.requests().size();
    for (const std::string& caFile : {pki.otherCaFile, std::string()}) {
        const auto untrusting = makeService(secure.baseUrl(), caFile);
        untrusting->user().set({"u-1", "", "tok-1", "", "", "", "2"});
        for (const RequestKind& kind : kinds) {
            EXPECT_FALSE(kind.send(*untrusting, secure.baseUrl())) << kind.name;
        }
    }
    EXPECT_EQ(secure.requests().size(), reached) << "an untrusted peer got a request";
}

// The book file follows redirects: a hop to an untrusted peer fails like a direct request.
TEST_F(TlsVerification, ARedirectToAnUntrustedPeerFails) {
    // Shows the same certificate as the first server, so the client trusts this hop.
    LoopbackHttpServer target{pki.server};
    target.reply({.body = "%PDF-1.4"});
    // A peer whose certificate no authority the client was given has signed.
    LoopbackHttpServer untrusted{TlsIdentity{pki.otherCaFile, otherCaKey()}};
    const auto trusting = makeService(secure.baseUrl(), pki.caFile);
    // The trusted hop comes first and shows that redirects are followed at all; without it, a
    // client that refused every redirect would pass.
    for (const auto* hop : {&target, &untrusted}) {
        secure.reply({.status = 302,
                      .reason = "Found",
                      .headers = {{"Location", hop->baseUrl() + "/pc/flr/buku.pdf"}},
                      .body = ""});
        const BookDownload book = trusting->BookFileRequest("buku.pdf");
        // Expected to be false for the trusted hop and true for the untrusted one.
        EXPECT_EQ(book.failed(), hop == &untrusted) << book.error;
    }
    EXPECT_EQ(target.requests().size(), 1u);
    EXPECT_TRUE(untrusted.requests().empty());
}

// Every address keeps to the service's scheme: a redirect from https down to http, or an
// address in an answer with another scheme, fails before anything is sent there.
TEST_F(TlsVerification, NothingLeavesTheServicesScheme) {
    // The plain server would hand out a book, so following the redirect would succeed and be
    // noticed.
    server.reply({.body = "%PDF-1.4"});
    const auto overTls = makeService(secure.baseUrl(), pki.caFile);
    secure.reply({.status = 302,
                  .reason = "Found",
                  .headers = {{"Location", server.baseUrl() + "/pc/flr/buku.pdf"}},
                  .body = ""});
    EXPECT_TRUE(overTls->BookFileRequest("buku.pdf").failed());
    // Replaces the redirect, so that the next call can fail only because of the address it is
    // given.
    secure.reply({.body = kReply});
    EXPECT_FALSE(overTls->AnnotationFileRequest(server.baseUrl() + "/a/7.json").fetched());
    EXPECT_TRUE(server.requests().empty());

    // The other direction: a client on http refuses an https address as well, though it has the
    // right authority file. The scheme has to match, not merely be the stronger one.
    const auto plain = makeService(server.baseUrl(), pki.caFile);
    EXPECT_FALSE(plain->AnnotationFileRequest(secure.baseUrl() + "/a/7.json").fetched());
    // The one request is the book file call that was answered with the redirect; neither
    // annotation call arrived.
    EXPECT_EQ(secure.requests().size(), 1u) << "only the redirect";
}

// Nothing outside the build settings changes what the client trusts: not the variables other
// HTTP tools read, not their configuration files, not a settings file beside the client's data.
TEST_F(TlsVerification, NoEnvironmentOrConfigurationFileTurnsVerificationOff) {
    const fs::path home = scratch / "home";
    // Offers two ways to success, no verification or the authority that did sign the server, so a
    // client that read this file would get its answer.
    const std::string curlrc = "insecure\ncacert = \"" + pki.caFile + "\"\n";
    writeBytes(home / ".curlrc", curlrc);
    writeBytes(home / ".config" / ".curlrc", curlrc);
    writeBytes(home / ".config" / "curlrc", curlrc);
    const std::string settings =
        "[General]\nverifyPeer=false\nverifyHost=false\ninsecure=true\n"
        "caFile=" +
        pki.caFile + "\n";
    // The same settings go both directly into the configuration folder and into a subfolder named
    // after the application.
    writeBytes(home / ".config" / (std::string(build_settings::AppCode) + ".conf"), settings);
    writeBytes(home / ".config" / std::string(build_settings::AppCode) /
                   (std::string(build_settings::AppCode) + ".conf"),
               settings);

    // Each set is tried on its own, so a failure points to the group that caused it. The first
    // leads to the files written above; the others act through the variables themselves.
    const std::vector<std::vector<std::pair<std::string, std::string>>> environments = {
        {{"HOME", home.string()},
         {"XDG_CONFIG_HOME", (home / ".config").string()},
         {"CURL_HOME", home.string()}},
        {{"CURL_CA_BUNDLE", pki.caFile}},
        {{"CURL_SSL_VERIFYPEER", "0"}, {"CURL_SSL_VERIFYHOST", "0"}, {"CURL_INSECURE", "1"}},
        {{"SSL_CERT_FILE", pki.caFile}, {"SSL_CERT_DIR", fs::path(pki.caFile).parent_path()}},
    };
    for (const auto& environment : environments) {
        // Set before the client is made, so the variables are in place both when it is created and
        // when it sends; they are restored at the end of each round.
        const ScopedEnvironment scoped(environment);
        // Given the authority that did not sign the server's certificate, so only an outside
        // setting could make the request succeed.
        const auto client = makeService(secure.baseUrl(), pki.otherCaFile);
        const Json answer = client->BannerRequest();
        EXPECT_EQ(answer["code"], "500") << environment.front().first;
        const std::string msg = answerText(answer, "msg");
        // The message has to speak of the certificate; otherwise a refused connection or a timeout
        // would pass for a verification failure.
        EXPECT_NE(msg.find("certificate"), std::string::npos) << msg;
    }
    EXPECT_TRUE(secure.requests().empty()) << "an untrusted peer got a request";
}

}  // namespace
}  // namespace library::testing
