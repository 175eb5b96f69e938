// Login, logout, partner settings, regions, registration and password reset, each sent by the
// client's own service context to the real reference service.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "server/Database.h"
#include "tests/integration/ClientContext.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {
namespace {

using reference_service::testing::ServiceProcess;
using reference_service::testing::SharedServiceTest;

// Reads in binary mode so the bytes come back unchanged; the registration test relies on this when
// it compares the picture the client sent with the one the service stored.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the folder's direct entries. With the error code passed in, a folder that cannot be
// opened yields the end iterator at once, so a folder that does not exist yet counts as 0 instead
// of throwing.
std::size_t filesIn(const std::filesystem::path& folder) {
    std::error_code ignored;
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder, ignored),
                      std::filesystem::directory_iterator()));
}

// The service is started once for the suite, not once per test, so members, photos and queued
// mails from one test are still there in the next. Tests that count things therefore take a count
// first and check the growth, never a fixed total.
class ClientAccountsTest : public SharedServiceTest {
protected:
    static void SetUpTestSuite() { startService({"--quiet"}); }

    // The client is handed the fixture's dialogs. Tests keep it in a local variable, so it is
    // destroyed before the fixture and its dialogs are.
    std::unique_ptr<TFoliraLib> newClient() { return makeClient(dialogs, service().baseUrl()); }

    // The region list's (id, name) pairs; fails the test unless the answer is a list.
    static std::vector<std::pair<std::string, std::string>> regionsOf(const Json& answer) {
        std::vector<std::pair<std::string, std::string>> list;
        EXPECT_EQ(answerText(answer, "code"), "200") << answer.dump();
        EXPECT_TRUE(answer.contains("data") && answer["data"].is_array()) << answer.dump();
        // The checks above record a failure but do not stop the function. This return is what
        // keeps the loop below from indexing a constant JSON value by a key it does not have.
        if (!answer.contains("data") || !answer["data"].is_array()) {
            return list;
        }
        for (const auto& region : answer["data"]) {
            // Ids must arrive as text, not as numbers, because the tests pass them straight back
            // as the parent of the next request.
            EXPECT_TRUE(region["id"].is_string() && region["nama"].is_string()) << region.dump();
            list.emplace_back(answerText(region, "id"), answerText(region, "nama"));
        }
        return list;
    }

    // Walks province → city → district → sub-district, taking the first of each list by name as
    // the registration window shows them.
    std::vector<std::string> firstChain(TFoliraLib& client) {
        std::vector<std::string> chain;
        Json answer = client.ProvinceListRequest();
        // Each round picks an id from the current list and uses it to ask for the next one: level
        // 0 picks a province and asks for its cities, level 1 a city, level 2 a district. Level 3
        // picks the sub-district and asks for nothing more, so a full walk gives four ids. An
        // empty list ends the walk with a shorter chain, which is why callers assert a size of 4.
        for (int level = 0; level < 4; ++level) {
            auto list = regionsOf(answer);
            if (list.empty()) {
                ADD_FAILURE() << "empty region list at level " << level + 1;
                return chain;
            }
            // Sorts on the second member of the pair, the name, so the pick does not depend on the
            // order in which the service lists regions.
            std::ranges::sort(list, {}, &std::pair<std::string, std::string>::second);
            chain.push_back(list.front().first);
            switch (level) {
                case 0:
                    answer = client.CityListRequest(chain.back());
                    break;
                case 1:
                    answer = client.DistrictListRequest(chain.back());
                    break;
                case 2:
                    answer = client.SubDistrictListRequest(chain.back());
                    break;
                default:
                    break;
            }
        }
        return chain;
    }

    // Builds the registration body, in which only the e-mail and the four region ids vary. The
    // chain must hold province, city, district and sub-district in that order; at() throws on a
    // shorter one, so check its size before calling.
    static Json registration(const std::string& email, const std::vector<std::string>& chain) {
        return Json{{"id_mitra", "517"},
                    {"username", email},
                    {"password", "Rahasia123"},
                    {"nama", "Rina Pembaca"},
                    {"id_provinsi", chain.at(0)},
                    {"id_kota", chain.at(1)},
                    {"id_kecamatan", chain.at(2)},
                    {"id_kelurahan", chain.at(3)},
                    {"tgl_lahir", "1990-08-17"},
                    {"gender", "P"},
                    {"nomor_identitas", "3404015708900002"},
                    {"jenis_identitas", "KTP"},
                    {"pekerjaan", "Guru"},
                    {"pendidikan", "Strata 1"},
                    {"alamat", "Jl. Malioboro 12"},
                    {"kota", "Yogyakarta"},
                    {"no_telepon", "081298765432"}};
    }

    RecordingDialogs dialogs;

private:
};

TEST_F(ClientAccountsTest, LoginWithTheRightPasswordAnswersTheMemberAndAFreshToken) {
    const auto client = newClient();
    const Json first = logIn(*client, DemoEmail, DemoPassword);
    ASSERT_EQ(answerText(first, "code"), "200") << first.dump();
    const Json& data = first["data"];
    for (const char* member :
         {"nama", "username", "level", "tgl_berakhir", "token", "photo", "id_user"}) {
        // The contains() test has to come first: the answer is constant, and indexing it by an
        // absent key is not allowed. Stopping here also protects the reads further down.
        ASSERT_TRUE(data.contains(member) && data[member].is_string()) << member;
    }
    EXPECT_EQ(data["username"], DemoEmail);
    // The photo is left out of this list on purpose of the check: it must be present as text, but
    // it may be empty for a member without a picture.
    for (const char* member : {"nama", "level", "tgl_berakhir", "token", "id_user"}) {
        EXPECT_FALSE(data[member].get<std::string>().empty()) << member;
    }
    // logIn leaves the token in the client's own identity as well as in the answer. The logout
    // tests depend on that, since they never pass a token themselves.
    EXPECT_EQ(client->user().get().Token, data["token"]);

    const Json second = client->LoginRequest(DemoEmail, DemoPassword);
    ASSERT_EQ(answerText(second, "code"), "200") << second.dump();
    // A repeated login must issue a new token while the member's id stays the same.
    EXPECT_NE(second["data"]["token"], data["token"]);
    EXPECT_EQ(second["data"]["id_user"], data["id_user"]);
}

TEST_F(ClientAccountsTest, LoginWithAWrongPasswordIsRefusedWithoutData) {
    const auto client = newClient();
    struct Case {
        const char* name;
        std::string email;
        std::string password;
        std::string msg;
    };
    // The near misses differ from the right password only in letter case or by one trailing space,
    // so the comparison has to be exact and must not trim. A wrong password and an unknown member
    // share one message, so the answer does not tell which of the two was wrong. Only the empty
    // password has a text of its own.
    const Case cases[] = {
        {"wrong password", DemoEmail, "Baca2027", "Nama pengguna atau kata sandi salah"},
        {"password in another case", DemoEmail, "baca2026", "Nama pengguna atau kata sandi salah"},
        {"password with a trailing space", DemoEmail, "Baca2026 ",
         "Nama pengguna atau kata sandi salah"},
        {"unknown member", "siapa@pembaca.example", DemoPassword,
         "Nama pengguna atau kata sandi salah"},
        {"empty password", DemoEmail, "", "Nama pengguna dan kata sandi wajib diisi"},
    };
    for (const auto& c : cases) {
        const Json answer = client->LoginRequest(c.email, c.password);
        EXPECT_EQ(answerText(answer, "code"), "500") << c.name;
        EXPECT_EQ(answerText(answer, "msg"), c.msg) << c.name;
        // A refusal has no data key at all, not an empty or null one.
        EXPECT_FALSE(answer.contains("data")) << c.name;
    }
}

// Every context on one machine sends the same UUID (the system volume's number), so the second
// device is a second context with its own data folder; the service keeps one live token per
// member, whichever device the newer login came from.
TEST_F(ClientAccountsTest, ALoginElsewhereMakesTheOlderTokenAnswerAuthFailed) {
    const auto first = newClient();
    const auto second = newClient();
    ASSERT_EQ(answerText(logIn(*first, DemoEmail, DemoPassword), "code"), "200");
    ASSERT_EQ(answerText(logIn(*second, DemoEmail, DemoPassword), "code"), "200");
    // If both logins shared one token, the refusal of the first client below could not be told
    // from a service that refuses everyone.
    ASSERT_NE(first->user().get().Token, second->user().get().Token);

    // Logout is the request with all six headers this service answers today.
    const Json refused = first->Logoutrequest();
    EXPECT_EQ(answerText(refused, "code"), "500") << refused.dump();
    EXPECT_EQ(answerText(refused, "msg"), "Auth Failed");

    // Runs after the refused logout on purpose: the request with the outdated token must not have
    // ended the live one.
    const Json accepted = second->Logoutrequest();
    EXPECT_EQ(answerText(accepted, "code"), "200") << accepted.dump();
}

TEST_F(ClientAccountsTest, LogoutEndsTheToken) {
    const auto client = newClient();
    ASSERT_EQ(answerText(logIn(*client, DemoEmail, DemoPassword), "code"), "200");
    const Json loggedOut = client->Logoutrequest();
    ASSERT_EQ(answerText(loggedOut, "code"), "200") << loggedOut.dump();
    EXPECT_FALSE(answerText(loggedOut, "msg").empty());

    // Repeating the logout gives the same text as a token replaced by a newer login, so a client
    // cannot tell the two situations apart from the answer.
    const Json again = client->Logoutrequest();
    EXPECT_EQ(answerText(again, "code"), "500") << again.dump();
    EXPECT_EQ(answerText(again, "msg"), "Auth Failed");

    // A new login gets a token that works again.
    ASSERT_EQ(answerText(logIn(*client, DemoEmail, DemoPassword), "code"), "200");
    EXPECT_EQ(answerText(client->Logoutrequest(), "code"), "200");
}

TEST_F(ClientAccountsTest, SixHeadersOfNoLiveLoginAreRefused) {
    const auto client = newClient();
    const Json login = logIn(*client, DemoEmail, DemoPassword);
    ASSERT_EQ(answerText(login, "code"), "200");
    // Held as a copy, so the cases can overwrite the client's identity and the last step can still
    // put the real one back.
    const UserIdentity real = client->user().get();
    struct Case {
        const char* name;
        UserIdentity identity;
    };
    // Copies the real identity and changes one field, so a refusal can only be due to that field.
    // For example, a user id of 12 becomes 120 in the case of another member's id.
    auto with = [&](auto change) {
        UserIdentity identity = real;
        change(identity);
        return identity;
    };
    const Case cases[] = {
        {"no login at all", UserIdentity{}},
        {"made-up token", with([](UserIdentity& i) { i.Token = std::string(64, 'a'); })},
        {"another member's id", with([](UserIdentity& i) { i.UserId += "0"; })},
        {"id that is not a number", with([](UserIdentity& i) { i.UserId = "1 OR 1=1"; })},
        {"another level", with([](UserIdentity& i) { i.UserLevel = "9"; })},
    };
    for (const auto& c : cases) {
        // Replaces the identity on the client's side only. No login takes place, so the real token
        // stays live on the service throughout the loop.
        client->user().set(c.identity);
        const Json answer = client->Logoutrequest();
        EXPECT_EQ(answerText(answer, "code"), "500") << c.name;
        EXPECT_EQ(answerText(answer, "msg"), "Auth Failed") << c.name;
    }
    // None of them ended the real login.
    client->user().set(real);
    EXPECT_EQ(answerText(client->Logoutrequest(), "code"), "200");
}

TEST_F(ClientAccountsTest, PartnerSettingsColourTheDataFolderStyleSheet) {
    const auto client = newClient();
    const auto styleSheet = dataPathOf(*client) / "css" / "style.css";
    // Without this check the later search for leftover placeholders would also succeed on a style
    // sheet that never contained one.
    ASSERT_NE(readText(styleSheet).find("[WARNA_BUTTON_LOGIN]"), std::string::npos)
        << "the fresh data folder carries the placeholders";

    const Json answer = client->getClientJson();
    ASSERT_EQ(answerText(answer, "code"), "200") << answer.dump();
    ASSERT_TRUE(client->ClientJson.has_value());
    // The client must keep the whole answer, not just the colours it writes into the style sheet.
    EXPECT_EQ(*client->ClientJson, answer);
    const Json& data = answer["data"];
    for (const char* member :
         {"warna_header", "warna_button_login", "warna_hover_button_login", "warna_hover_baca",
          "logo", "logo_login", "nama", "keterangan_intro", "foto_intro", "daftar_pekerjaan"}) {
        EXPECT_TRUE(data.contains(member)) << member;
    }
    const std::string button = answerText(data, "warna_button_login");
    const std::string hover = answerText(data, "warna_hover_button_login");
    // An empty or missing colour stops the test here, before the style sheet is searched for it.
    ASSERT_TRUE(button.starts_with("#")) << button;
    ASSERT_TRUE(hover.starts_with("#")) << hover;
    EXPECT_TRUE(answerText(data, "foto_intro").starts_with(service().baseUrl() + "/prod/img/"));

    const std::string css = readText(styleSheet);
    EXPECT_EQ(css.find("[WARNA_BUTTON_LOGIN]"), std::string::npos);
    EXPECT_EQ(css.find("[WARNA_HOVER_BUTTON_LOGIN]"), std::string::npos);
    // A vanished placeholder alone would not show that the right value took its place. For a
    // colour of #1A2B3C the sheet must contain "background-color: #1A2B3C;".
    EXPECT_NE(css.find("background-color: " + button + ";"), std::string::npos);
    EXPECT_NE(css.find("background-color: " + hover + ";"), std::string::npos);
}

TEST_F(ClientAccountsTest, RegionsCascadeFromProvinceToSubDistrict) {
    const auto client = newClient();
    const auto chain = firstChain(*client);
    // Guards the chain[0] below, since the walk returns a shorter chain when a list is empty.
    ASSERT_EQ(chain.size(), 4u);

    // Each list holds only the children of its parent: the first city's districts are not the
    // second city's.
    const auto cities = regionsOf(client->CityListRequest(chain[0]));
    // Two cities are needed both for the comparison and for the index 1 used below.
    ASSERT_GE(cities.size(), 2u) << "the seed has cities enough to tell lists apart";
    const auto districtsOfFirst = regionsOf(client->DistrictListRequest(cities[0].first));
    const auto districtsOfSecond = regionsOf(client->DistrictListRequest(cities[1].first));
    for (const auto& district : districtsOfFirst) {
        // Compares whole pairs of id and name, so two cities may have districts of the same name
        // as long as their ids differ.
        EXPECT_EQ(std::ranges::count(districtsOfSecond, district), 0) << district.second;
    }

    // A parent that is not one, whatever its text, has no children.
    for (const char* parent : {"999999", "1' OR '1'='1", "31%"}) {
        // regionsOf also expects code 200, so an unknown parent must answer an empty list and not
        // an error. The quote and the percent sign must be taken as plain text: read as part of a
        // query, they could match regions that are not children of this parent.
        EXPECT_TRUE(regionsOf(client->CityListRequest(parent)).empty()) << parent;
        EXPECT_TRUE(regionsOf(client->SubDistrictListRequest(parent)).empty()) << parent;
    }
}

TEST_F(ClientAccountsTest, RegistrationWithBothPicturesCreatesAMemberWhoCanLogIn) {
    const auto client = newClient();
    const auto chain = firstChain(*client);
    ASSERT_EQ(chain.size(), 4u);
    const auto folder = IsolatedEnvironment::current().root() / "pictures";
    const auto identity = writePicture(folder, "ktp.jpg", "JPG");
    const auto photo = writePicture(folder, "saya.png", "PNG");
    const auto photos = service().dataDir() / "img" / "photo";
    // Taken before the registration because the service is shared and the folder may already hold
    // photos.
    const auto photosBefore = filesIn(photos);

    const std::string email = "rina@pembaca.example";
    const Json answer = client->RegistrationRequest(registration(email, chain).dump(),
                                                    identity.string(), photo.string());
    ASSERT_EQ(answerText(answer, "code"), "200") << answer.dump();
    EXPECT_FALSE(answerText(answer, "msg").empty());
    // Two pictures are sent but the folder grows by one: the identity picture is not stored among
    // the profile photos.
    EXPECT_EQ(filesIn(photos), photosBefore + 1);

    // Uses the password that registration() puts into the body, which shows that the new member
    // was stored with it.
    const Json login = logIn(*client, email, "Rahasia123");
    ASSERT_EQ(answerText(login, "code"), "200") << login.dump();
    EXPECT_EQ(answerText(login["data"], "nama"), "Rina Pembaca");
    const std::string photoUrl = answerText(login["data"], "photo");
    ASSERT_TRUE(photoUrl.starts_with(service().baseUrl() + "/prod/img/photo/")) << photoUrl;
    // The stored profile photo is the very file the client sent.
    const auto storedName = photoUrl.substr(photoUrl.rfind('/') + 1);
    // The stored name is whatever follows the last slash of the URL, so
    // ".../prod/img/photo/abc.png" gives "abc.png". The service chooses that name, so the test
    // takes it from the answer and does not assume "saya.png".
    EXPECT_EQ(readText(photos / storedName), readText(photo));

    // The same e-mail again, in any letter case, is refused and stores nothing.
    for (const std::string& again :
         {email, std::string("Rina@Pembaca.EXAMPLE"), std::string(DemoEmail)}) {
        // The third address belongs to the demo member, who was not registered by this test, so
        // the check covers members that existed beforehand too. Both pictures go along each time,
        // so a photo stored ahead of the refusal would show in the count below.
        const Json refused = client->RegistrationRequest(registration(again, chain).dump(),
                                                         identity.string(), photo.string());
        EXPECT_EQ(answerText(refused, "code"), "500") << again;
        EXPECT_EQ(answerText(refused, "msg"), "E-mail sudah terdaftar") << again;
    }
    EXPECT_EQ(filesIn(photos), photosBefore + 1);
}

TEST_F(ClientAccountsTest, RegistrationWithAPictureThatCannotBeReadIsNotSent) {
    const auto client = newClient();
    const auto folder = IsolatedEnvironment::current().root() / "pictures";
    const auto photo = writePicture(folder, "ada.png", "PNG");
    const auto missing = (folder / "tidak-ada.jpg").string();
    // Only the identity picture is missing while the photo can be read, so one unreadable picture
    // is enough to hold the request back. The message must name the full path of the missing one.
    const Json answer = client->RegistrationRequest("{}", missing, photo.string());
    EXPECT_EQ(answerText(answer, "code"), "500");
    EXPECT_EQ(answerText(answer, "msg"), "Berkas foto tidak dapat dibaca: " + missing);
}

TEST_F(ClientAccountsTest, PasswordResetIsSentForAMemberAndRefusedForAnUnknownEmail) {
    const auto client = newClient();
    // A login does not add the member's headers to the reset request.
    ASSERT_EQ(answerText(logIn(*client, DemoEmail, DemoPassword), "code"), "200");

    // Opens the service's own database file anew for each count, so it sees what the running
    // service has written by then. The -1 stands for a query without a row and matches none of the
    // expected counts.
    const auto mailsTo = [&](const std::string& recipient) {
        reference_service::Database database(service().databaseFile());
        auto query = database.prepare("SELECT count(*) FROM outbox WHERE recipient = ?1");
        query.bind(1, recipient);
        return query.step() ? query.integer(0) : -1;
    };
    const auto demoBefore = mailsTo(DemoEmail);
    const Json sent = client->ForgotPasswordRequest(DemoEmail);
    EXPECT_EQ(answerText(sent, "code"), "200") << sent.dump();
    EXPECT_FALSE(answerText(sent, "msg").empty());
    // Compares with the count taken before the request, as the outbox is shared: 2 mails before
    // must be 3 now.
    EXPECT_EQ(mailsTo(DemoEmail), demoBefore + 1);

    const std::string unknown = "tidak.ada@pembaca.example";
    const Json refused = client->ForgotPasswordRequest(unknown);
    EXPECT_EQ(answerText(refused, "code"), "500") << refused.dump();
    EXPECT_EQ(answerText(refused, "msg"), "E-mail tidak terdaftar");
    // The refusal must come without a mail: nothing may be queued for an address that no member
    // has.
    EXPECT_EQ(mailsTo(unknown), 0);
}

}  // namespace
}  // namespace library::testing
