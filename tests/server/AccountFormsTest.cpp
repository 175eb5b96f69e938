// The region cascade, registration with pictures, and password reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/Database.h"
#include "tests/server/ServiceProcess.h"

namespace reference_service::testing {
namespace {

// Smallest valid pictures: a PNG signature with an empty image header, and a JPEG start marker.
const std::string PngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01');
// The filler differs from that of the PNG, so comparing a downloaded body tells the photo from the
// identity picture.
const std::string JpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\x02');

// Helpers for walking the region lists and posting the registration form. Tests compare file
// counts before and after a step instead of expecting totals, so files that are already in the
// service's folders do not matter.
class AccountFormsTest : public SharedServiceTest {
protected:
    // Returns id and name pairs in the order the service sent them, which the order test relies
    // on; callers that need another order sort their own copy.
    static std::vector<std::pair<std::string, std::string>> regions(const std::string& path) {
        auto client = service().client();
        const auto answer = getJson(client, path);
        // Holds for unknown parents too: they are expected to answer with code 200 and an empty
        // list, not with an error.
        EXPECT_EQ(answer["code"], "200") << path;
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& region : answer["data"]) {
            // Checked before the conversion to std::string below, which throws for other JSON
            // types.
            EXPECT_TRUE(region["id"].is_string() && region["nama"].is_string()) << path;
            list.emplace_back(region["id"], region["nama"]);
        }
        return list;
    }

    // The first province, city, district and sub-district, as the registration window picks them.
    static std::vector<std::string> firstChain() {
        // Each round requests the current path and then builds the next one from the id it picked.
        // With province 31, for example, the second request goes to /api/generic/kota/31. The last
        // prefix is empty because the path built after the fourth level is not requested.
        std::vector<std::string> ids;
        std::string path = "/api/generic/provinsi";
        for (const char* next :
             {"/api/generic/kota/", "/api/generic/kecamatan/", "/api/generic/kelurahan/", ""}) {
            auto list = regions(path);
            // The service orders by id, while the chain follows names, so the list is sorted again
            // here.
            std::sort(list.begin(), list.end(),
                      [](const auto& a, const auto& b) { return a.second < b.second; });
            EXPECT_FALSE(list.empty()) << path;
            // Stops with a shorter chain when a level is empty. Tests therefore assert a size of 4
            // before they pass the chain to payload().
            if (list.empty()) {
                return ids;
            }
            ids.push_back(list.front().first);
            path = next + ids.back();
        }
        return ids;
    }

    // A complete, acceptable form. The chain must hold at least four ids, since it is indexed
    // without a check; tests for refusals change one member of this form at a time.
    static Json payload(const std::string& email, const std::vector<std::string>& chain) {
        return Json{{"id_mitra", "517"},
                    {"username", email},
                    {"password", "Rahasia123"},
                    {"nama", "Siti Pembaca"},
                    {"id_provinsi", chain[0]},
                    {"id_kota", chain[1]},
                    {"id_kecamatan", chain[2]},
                    {"id_kelurahan", chain[3]},
                    {"tgl_lahir", "1995-04-17"},
                    {"gender", "P"},
                    {"nomor_identitas", "3404010101950001"},
                    {"jenis_identitas", "KTP"},
                    {"pekerjaan", "Mahasiswa"},
                    {"pendidikan", "Strata 1 "},
                    {"alamat", "Jl. Kaliurang 5\r\nSleman"},
                    {"kota", "Sleman"},
                    {"no_telepon", "081234567890"}};
    }

    // Posts the form as multipart data. An empty picture string leaves that part out altogether,
    // which is how the cases for missing pictures are made.
    static Json registerWith(const std::string& data, const std::string& identity,
                             const std::string& photo) {
        httplib::MultipartFormDataItems items = {{"data", data, "", "application/json"}};
        if (!identity.empty()) {
            items.push_back({"foto_identitas", identity, "ktp.png", "image/png"});
        }
        if (!photo.empty()) {
            items.push_back({"photo", photo, "saya.jpg", "image/jpeg"});
        }
        auto client = service().client();
        const auto result =
            client.Post("/api/wl/executeRegistration", {{"CLIENTID", "517"}, {"OS", "WIN"}}, items);
        EXPECT_TRUE(result);
        if (!result) {
            // Without a response there is no status or body to read, so a null value is returned
            // after the failure has been recorded.
            return Json();
        }
        // Refusals are expected to arrive with HTTP status 200 as well; the outcome is in the
        // body's code.
        EXPECT_EQ(result->status, 200);
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return Json::parse(result->body, nullptr, false);
    }

    // Counts the direct entries of the folder, without descending into subfolders.
    static std::size_t filesIn(const std::filesystem::path& folder) {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

private:
};

TEST_F(AccountFormsTest, RegionsCascadeThroughFourLevelsInIdOrder) {
    std::string path = "/api/generic/provinsi";
    // Set once sorting by name gives another order than the service's. If that happened at no
    // level, a service that sorted by name would pass the id check too, and the test would prove
    // nothing.
    bool someLevelSortsDifferently = false;
    for (const char* next :
         {"/api/generic/kota/", "/api/generic/kecamatan/", "/api/generic/kelurahan/", ""}) {
        const auto list = regions(path);
        // One region is sorted in any order, so at least two are needed for the check below to
        // mean something.
        ASSERT_GE(list.size(), 2u) << path;
        // Ids are compared as text, character by character, so "10" would come before "9".
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
        })) << path;
        auto byName = list;
        std::sort(byName.begin(), byName.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        someLevelSortsDifferently = someLevelSortsDifferently || byName != list;
        path = next + byName.front().first;  // the window follows the alphabetically first
    }
    EXPECT_TRUE(someLevelSortsDifferently);
    EXPECT_EQ(firstChain().size(), 4u);
}

TEST_F(AccountFormsTest, AnUnknownParentHasNoRegions) {
    // Covers a parent that does not exist, an empty one, and one that decodes to x' OR '1'='1,
    // which would match every row if it were pasted into the query text. The last path is a real
    // parent.
    for (const char* path : {"/api/generic/kota/99", "/api/generic/kecamatan/",
                             "/api/generic/kelurahan/x'%20OR%20'1'='1", "/api/generic/kota/31"}) {
        const auto list = regions(path);
        // The control: without it, a service that returned no regions at all would pass.
        if (std::string(path) == "/api/generic/kota/31") {
            EXPECT_FALSE(list.empty()) << "a real parent next to the refused ones";
        } else {
            EXPECT_TRUE(list.empty()) << path;
        }
    }
}

TEST_F(AccountFormsTest, ANewMemberRegistersWithBothPicturesAndLogsIn) {
    const auto chain = firstChain();
    ASSERT_EQ(chain.size(), 4u);
    const auto identities = service().dataDir() / "private" / "identity";
    const auto photos = service().dataDir() / "img" / "photo";
    // Taken before registering, so the checks below see exactly one new file in each folder.
    const auto identitiesBefore = filesIn(identities);
    const auto photosBefore = filesIn(photos);

    const auto answer =
        registerWith(payload("siti@pembaca.example", chain).dump(), PngBytes, JpegBytes);
    ASSERT_EQ(answer["code"], "200") << answer.dump();
    EXPECT_EQ(filesIn(identities), identitiesBefore + 1);
    EXPECT_EQ(filesIn(photos), photosBefore + 1);

    auto client = service().client();
    // Logging in with the password from payload() shows that the member was stored with usable
    // credentials, not just acknowledged.
    const auto loggedIn = login(client, "siti@pembaca.example", "Rahasia123");
    ASSERT_EQ(loggedIn["code"], "200") << loggedIn.dump();
    EXPECT_EQ(loggedIn["data"]["nama"], "Siti Pembaca");
    // The profile photo is public; the identity picture is not.
    const auto photoUrl = loggedIn["data"]["photo"].get<std::string>();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(photoUrl.rfind(service().baseUrl() + "/prod/img/photo/", 0), 0u) << photoUrl;
    // The client is already bound to the service's address, so the base URL is cut off and only
    // the path is requested.
    const auto photo = client.Get(photoUrl.substr(service().baseUrl().size()));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->body, JpegBytes);
    // Takes whichever file the folder lists first. Any of them will do, since no identity picture
    // may be served.
    const auto identityName = std::filesystem::directory_iterator(identities)->path().filename();
    EXPECT_EQ(client.Get("/prod/img/identity/" + identityName.string())->status, 404);
}

TEST_F(AccountFormsTest, ARepeatedEmailIsRefusedAndStoresNothing) {
    const auto chain = firstChain();
    ASSERT_EQ(chain.size(), 4u);
    // This first registration must succeed, or the refusals below would not be about a repeated
    // address.
    ASSERT_EQ(
        registerWith(payload("budi@pembaca.example", chain).dump(), PngBytes, PngBytes)["code"],
        "200");
    // Counted after the first registration, so its photo belongs to the baseline and any increase
    // comes from a refused one.
    const auto photosBefore = filesIn(service().dataDir() / "img" / "photo");
    // The same address, the same address in other letter case, and the demo member's, which this
    // test did not register.
    for (const char* email : {"budi@pembaca.example", "BUDI@Pembaca.example", DemoEmail}) {
        const auto answer = registerWith(payload(email, chain).dump(), PngBytes, PngBytes);
        EXPECT_EQ(answer["code"], "500") << email;
        EXPECT_EQ(answer["msg"], "E-mail sudah terdaftar") << email;
    }
    EXPECT_EQ(filesIn(service().dataDir() / "img" / "photo"), photosBefore);
}

TEST_F(AccountFormsTest, IncompleteOrWrongRegistrationsAreRefusedWithAMessage) {
    const auto chain = firstChain();
    ASSERT_EQ(chain.size(), 4u);
    // Starts from a fresh valid form on each call and replaces one member, so every case has a
    // single defect and its refusal can be put down to that.
    const auto with = [&](const std::string& member, const Json& value) {
        auto data = payload("ani@pembaca.example", chain);
        data[member] = value;
        return data.dump();
    };
    auto withoutName = payload("ani@pembaca.example", chain);
    // Removing the member is a different case from sending it empty, and needs a copy of its own
    // because the helper above can only replace values.
    withoutName.erase("nama");
    const auto valid = payload("ani@pembaca.example", chain).dump();
    struct Case {
        const char* name;
        std::string data;
        std::string identity;
        std::string photo;
    };
    const std::vector<Case> cases = {
        {"no identity picture", valid, "", PngBytes},
        {"no profile photo", valid, PngBytes, ""},
        {"a picture that is not one", valid, "<html>not a picture</html>", PngBytes},
        {"data not JSON", "{\"id_mitra\": ", PngBytes, PngBytes},
        {"data an array", "[1, 2]", PngBytes, PngBytes},
        {"a member missing", withoutName.dump(), PngBytes, PngBytes},
        {"a number for text", with("no_telepon", 812345), PngBytes, PngBytes},
        {"bad e-mail", with("username", "ani-at-pembaca"), PngBytes, PngBytes},
        {"weak password", with("password", "pendek1"), PngBytes, PngBytes},
        {"regions that do not chain", with("id_kota", "3273"), PngBytes, PngBytes},
        {"another partner", with("id_mitra", "999"), PngBytes, PngBytes},
    };
    for (const auto& c : cases) {
        const auto answer = registerWith(c.data, c.identity, c.photo);
        EXPECT_EQ(answer["code"], "500") << c.name;
        // A missing message reads as empty here and fails the check too, so each refusal must
        // explain itself.
        EXPECT_FALSE(answer.value("msg", "").empty()) << c.name;
    }
    auto client = service().client();
    // A refused form that had still created this member with the usual password would let the
    // login succeed.
    EXPECT_EQ(login(client, "ani@pembaca.example", "Rahasia123")["code"], "500")
        << "no refused registration created the member";
}

TEST_F(AccountFormsTest, PasswordResetIsRecordedInTheOutbox) {
    auto client = service().client();
    const auto answer =
        postForm(client, "/api/wl/forgotPassword", {{"username", DemoEmail}}, threeHeaders());
    ASSERT_EQ(answer["code"], "200") << answer.dump();
    EXPECT_FALSE(answer["msg"].get<std::string>().empty());

    // Opens the service's own database file, since the answer to the request does not show whether
    // a mail was queued.
    Database database(service().databaseFile());
    auto mail = database.prepare(
        "SELECT body FROM outbox WHERE kind = 'password-reset' AND recipient = ?1");
    mail.bind(1, DemoEmail);
    // A step that yields a row means a matching mail exists; column 0 is then its body.
    ASSERT_TRUE(mail.step());
    // Checks the link up to the token, whose value the test cannot know.
    EXPECT_NE(mail.text(0).find(service().baseUrl() + "/reset-password?token="), std::string::npos);
}

TEST_F(AccountFormsTest, PasswordResetOfAnUnknownEmailIsRefusedWithAMessage) {
    auto client = service().client();
    const auto answer = postForm(client, "/api/wl/forgotPassword",
                                 {{"username", "tidak.ada@pembaca.example"}}, threeHeaders());
    EXPECT_EQ(answer["code"], "500");
    // The exact message is compared, so a refusal for another reason does not pass.
    EXPECT_EQ(answer["msg"], "E-mail tidak terdaftar");

    Database database(service().databaseFile());
    auto mail = database.prepare("SELECT count(*) FROM outbox WHERE recipient = ?1");
    mail.bind(1, "tidak.ada@pembaca.example");
    // count(*) gives one row even when nothing matches, so the step must succeed and the number
    // itself has to be checked.
    ASSERT_TRUE(mail.step());
    EXPECT_EQ(mail.integer(0), 0);
}

}  // namespace
}  // namespace reference_service::testing
