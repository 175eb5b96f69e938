// The command line, the version check and the partner settings: what the client meets first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/server/ServiceProcess.h"

namespace reference_service::testing {
namespace {

// The request stays the same in all version cases, so a different answer comes from the options
// alone.
const httplib::Params VersionFields = {{"kode", "FLR10575b1"}, {"os", "WIN"}, {"versi", "4"}};

TEST(CommandLineTest, HelpListsEveryOption) {
    const auto help = runToExit({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* option :
         {"--port", "--data-dir", "--database", "--demo", "--cert", "--key", "--version-answer",
          "--version-url", "--version-msg", "--fault", "latency:", "status:", "not-json", "drop",
          "bandwidth:", "--quiet", "--help"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

TEST(CommandLineTest, BadOptionsStopWithAReason) {
    // Each pair holds the arguments and a piece of the expected reason. 70000 is above 65535, the
    // largest port; the second "--port" has no value after it; "--cert" comes without its key; and
    // status 200 would be no error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--no-such-option"}, "unknown option"},
        {{"--port", "70000"}, "--port"},
        {{"--port"}, "needs a value"},
        {{"--demo", "huge"}, "--demo"},
        {{"--cert", "c.pem"}, "--cert and --key"},
        {{"--fault", "/api/wl/mitra:explode"}, "unknown fault"},
        {{"--fault", "/api/wl/mitra:status:200"}, "status"},
        {{"--version-answer", "ok"}, "--version-answer"},
    };
    for (const auto& [arguments, reason] : cases) {
        const auto run = runToExit(arguments);
        // Status 2 stands apart from 127, when the executable could not be started, and from -1,
        // when it ran past the limit of runToExit.
        EXPECT_EQ(run.exitStatus, 2) << arguments.front();
        EXPECT_NE(run.err.find(reason), std::string::npos) << arguments.front() << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << "no port line for a service that does not run";
    }
}

TEST(CommandLineTest, StopsCleanlyWhenAskedAndKeepsItsDataForTheNextStart) {
    ServiceProcess service;
    auto client = service.client();
    EXPECT_EQ(login(client, DemoEmail, DemoPassword)["code"], "200");
    // 0 means the process handled SIGTERM and ended by itself: killed by that signal it would give
    // 143, and -1 if it needed SIGKILL.
    EXPECT_EQ(service.stop(), 0);
    // Checked while `service` still exists, because its destructor removes the folder with the
    // database.
    EXPECT_TRUE(std::filesystem::exists(service.databaseFile()));
}

struct VersionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string code;
    std::string msg;      // empty: any non-empty text
    std::string urlPath;  // empty: no "url" member
};

// The version options are given at start, so each case runs a process of its own.
class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheckTest, AnswersWhatItWasToldTo) {
    const auto& c = GetParam();
    ServiceProcess service(c.arguments);
    auto client = service.client();
    const auto answer = postForm(client, "/api/wl/checkAppVersion", VersionFields);
    EXPECT_EQ(answer["code"], c.code);
    ASSERT_TRUE(answer["msg"].is_string());
    if (c.msg.empty()) {
        EXPECT_FALSE(answer["msg"].get<std::string>().empty());
    } else {
        EXPECT_EQ(answer["msg"], c.msg);
    }
    if (c.urlPath.empty()) {
        EXPECT_FALSE(answer.contains("url"));
    } else {
        // The port is unknown until the service runs, so a case gives just "/download/" and the
        // base address is put in front here. A value that does not start with a slash is compared
        // as it stands.
        EXPECT_EQ(answer["url"],
                  c.urlPath.starts_with("/") ? service.baseUrl() + c.urlPath : c.urlPath);
    }
}

// 300 brings an address even without --version-url, while 200, 500 and 403 bring none. The code is
// passed on as given, 403 included.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionCheckTest,
    ::testing::Values(
        VersionCase{"current", {}, "200", "", ""},
        VersionCase{"update", {"--version-answer", "300"}, "300", "", "/download/"},
        VersionCase{"update elsewhere",
                    {"--version-answer", "300", "--version-url", "https://unduh.example/app"},
                    "300",
                    "",
                    "https://unduh.example/app"},
        VersionCase{"refused",
                    {"--version-answer", "500", "--version-msg", "Versi ini sudah kedaluwarsa"},
                    "500",
                    "Versi ini sudah kedaluwarsa",
                    ""},
        VersionCase{"other code", {"--version-answer", "403"}, "403", "", ""}),
    [](const auto& param) {
        // GoogleTest accepts just letters, digits and underscores in these names, so "update
        // elsewhere" becomes "update_elsewhere". Two cases must not end up with the same name.
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

class PartnerSettingsTest : public SharedServiceTest {};

TEST_F(PartnerSettingsTest, CarryEveryKeyTheClientReads) {
    auto client = service().client();
    const auto answer = getJson(client, "/api/wl/mitra", threeHeaders());
    ASSERT_EQ(answer["code"], "200");
    const auto& data = answer["data"];
    for (const char* key :
         {"warna_header", "warna_button_login", "warna_hover_button_login", "warna_hover_baca",
          "logo", "logo_login", "nama", "keterangan_intro", "foto_intro", "daftar_pekerjaan"}) {
        // `data` is const, and its [] must not be given a key that is absent, so ASSERT ends the
        // test before the next line reads the value.
        ASSERT_TRUE(data.contains(key)) << key;
        EXPECT_TRUE(data[key].is_string()) << key;
    }
    for (const char* colour :
         {"warna_header", "warna_button_login", "warna_hover_button_login", "warna_hover_baca"}) {
        const auto value = data[colour].get<std::string>();
        EXPECT_TRUE(value.size() == 7 && value[0] == '#') << colour << " = " << value;
    }
    EXPECT_NE(data["daftar_pekerjaan"].get<std::string>().find(';'), std::string::npos);
    EXPECT_NE(data["keterangan_intro"].get<std::string>().find("<b>"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(data["foto_intro"].get<std::string>().rfind(service().baseUrl() + "/prod/img/", 0),
              0u);
}

TEST_F(PartnerSettingsTest, PicturesAreServedAsPng) {
    auto client = service().client();
    const auto data = getJson(client, "/api/wl/mitra", threeHeaders())["data"];
    // logo and logo_login hold bare file names and need the folder in front; foto_intro is a full
    // address, and cutting off the base leaves the path that Get wants.
    const std::vector<std::string> paths = {
        "/prod/img/logo/" + data["logo"].get<std::string>(),
        "/prod/img/logo/" + data["logo_login"].get<std::string>(),
        data["foto_intro"].get<std::string>().substr(service().baseUrl().size()),
    };
    for (const auto& path : paths) {
        const auto picture = client.Get(path);
        ASSERT_TRUE(picture) << path;
        EXPECT_EQ(picture->status, 200) << path;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << path;
        // These eight bytes open a PNG file, so a text page sent as image/png would fail here.
        EXPECT_EQ(picture->body.rfind("\x89PNG\r\n\x1a\n", 0), 0u) << path;
        EXPECT_GT(picture->body.size(), 100u) << path;
    }
}

TEST_F(PartnerSettingsTest, AnUnknownPartnerIsRefused) {
    auto client = service().client();
    const auto answer = getJson(client, "/api/wl/mitra", {{"CLIENTID", "999"}, {"OS", "WIN"}});
    EXPECT_EQ(answer["code"], "500");
    EXPECT_FALSE(answer["msg"].get<std::string>().empty());
    EXPECT_FALSE(answer.contains("data"));
}

TEST(SecureServiceTest, ServesHttpsWithTheGivenCertificate) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("refsvc-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto cert = (folder / "cert.pem").string();
    const auto key = (folder / "key.pem").string();
    const auto command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ServiceProcess service({"--cert", cert, "--key", key});
    httplib::SSLClient secure("127.0.0.1", service.port());
    // The certificate is self-signed, so it serves as its own authority and the verification
    // switched on below can succeed.
    secure.set_ca_cert_path(cert.c_str());
    secure.enable_server_certificate_verification(true);
    const auto answer = secure.Get("/api/wl/mitra", threeHeaders());
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    const auto json = Json::parse(answer->body);
    EXPECT_EQ(json["code"], "200");
    // baseUrl() begins with http, so the https prefix is spelled out here and the port is left
    // open.
    EXPECT_EQ(json["data"]["foto_intro"].get<std::string>().rfind("https://127.0.0.1:", 0), 0u);

    auto plain = service.client();
    EXPECT_FALSE(plain.Get("/api/wl/mitra", threeHeaders())) << "no plain HTTP beside HTTPS";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace reference_service::testing
