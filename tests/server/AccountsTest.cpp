// Login, the one-device rule, logout and the token check, against a running service.
#include <gtest/gtest.h>

#include "server/Database.h"
#include "tests/server/ServiceProcess.h"

namespace reference_service::testing {
namespace {

// Checks the accounts service from outside, as a client would. A test logs in as a demo member,
// turns the answer's "data" into request headers through sixHeaders, and then uses logout as the
// probe for whether those headers are still accepted. A probe answered "200" also ends the
// session, so refused attempts come first and the accepted logout last. Outcomes are read from the
// JSON "code", where refusals are "500" with a message. The last test also opens the service's
// database file and error log, to see what a login leaves behind.
class AccountsTest : public SharedServiceTest {
protected:
    // Logging out is the one member request of this part of the service; it shows whether the
    // service accepts the headers' token.
    static Json logout(const httplib::Headers& headers, const std::string& userId) {
        // The probe uses a client of its own, so its result rests on the headers passed in and not
        // on the connection that logged in.
        auto client = service().client();
        return postForm(client, "/api/wl/executeLogout", {{"id_user", userId}}, headers);
    }

private:
};

TEST_F(AccountsTest, TheDemoMemberLogsInWithEveryMemberAsText) {
    auto client = service().client();
    const auto answer = login(client, DemoEmail, DemoPassword);
    ASSERT_EQ(answer["code"], "200") << answer.dump();
    const auto& data = answer["data"];
    for (const char* member :
         {"nama", "username", "level", "tgl_berakhir", "token", "photo", "id_user"}) {
        // Fatal on a missing member, because the next line indexes a const object and may only do
        // so for a key that exists.
        ASSERT_TRUE(data.contains(member)) << member;
        EXPECT_TRUE(data[member].is_string()) << member;
    }
    EXPECT_EQ(data["username"], DemoEmail);
    // A lower bound only: a token of 64 characters passes as well as one of 32.
    EXPECT_GE(data["token"].get<std::string>().size(), 32u);
    // The second login is made inside the expectation, while data still holds the first answer, so
    // two tokens of the same member are compared.
    EXPECT_NE(login(client, DemoEmail, DemoPassword)["data"]["token"], data["token"])
        << "every login gets a fresh token";
}

TEST_F(AccountsTest, TwoDemoMembersHaveSessionsOfTheirOwn) {
    auto client = service().client();
    const auto first = login(client, DemoEmail, DemoPassword, "DEVICE-A");
    const auto other = login(client, OtherDemoEmail, OtherDemoPassword, "DEVICE-B");
    ASSERT_EQ(first["code"], "200") << first.dump();
    ASSERT_EQ(other["code"], "200") << other.dump();
    const auto& one = first["data"];
    const auto& two = other["data"];
    EXPECT_EQ(two["username"], OtherDemoEmail);
    EXPECT_EQ(two["nama"], "Anggota Demo Dua");
    // Identity must differ between the two members, while level and end date below must agree.
    EXPECT_NE(two["id_user"], one["id_user"]);
    EXPECT_NE(two["token"], one["token"]);
    EXPECT_EQ(two["level"], one["level"]);
    EXPECT_EQ(two["tgl_berakhir"], one["tgl_berakhir"]);

    // Each member logging in again, even on the other's device, leaves the other's session alive.
    const auto firstAgain = login(client, DemoEmail, DemoPassword, "DEVICE-B")["data"];
    // The first member has just logged in on DEVICE-B, the device of this session. If logins
    // replaced sessions by device and not by member, this would be refused.
    EXPECT_EQ(logout(sixHeaders(two, "DEVICE-B"), two["id_user"])["code"], "200");
    // The same check the other way round: the second member takes DEVICE-A, where the first began,
    // and firstAgain must outlive that.
    const auto otherAgain = login(client, OtherDemoEmail, OtherDemoPassword, "DEVICE-A")["data"];
    EXPECT_EQ(logout(sixHeaders(firstAgain, "DEVICE-B"), firstAgain["id_user"])["code"], "200");
    EXPECT_EQ(logout(sixHeaders(otherAgain, "DEVICE-A"), otherAgain["id_user"])["code"], "200");
}

TEST_F(AccountsTest, WrongCredentialsAreRefusedWithAMessage) {
    // The name labels a failing row. The first four rows spoil a credential and keep the usual
    // headers; the last keeps the credentials and changes the headers.
    struct Case {
        const char* name;
        std::string email;
        std::string password;
        httplib::Headers headers;
    };
    const std::vector<Case> cases = {
        {"wrong password", DemoEmail, "Baca2025", threeHeaders()},
        {"password in other case", DemoEmail, "baca2026", threeHeaders()},
        {"unknown e-mail", "nobody@perpustakaan.example", DemoPassword, threeHeaders()},
        {"empty password", DemoEmail, "", threeHeaders()},
        {"another partner", DemoEmail, DemoPassword, {{"CLIENTID", "999"}, {"OS", "WIN"}}},
    };
    auto client = service().client();
    for (const auto& c : cases) {
        // Posted directly and not through login(), so that each row can bring its own headers.
        const auto answer =
            postForm(client, "/api/wl/executeLogin",
                     {{"user", c.email}, {"pass", c.password}, {"uuid", "DEVICE-A"}}, c.headers);
        EXPECT_EQ(answer["code"], "500") << c.name;
        // value() falls back to an empty string, so a missing message fails here just as an empty
        // one does.
        EXPECT_FALSE(answer.value("msg", "").empty()) << c.name;
        EXPECT_FALSE(answer.contains("data")) << c.name;
    }
}

TEST_F(AccountsTest, ALoginFromAnotherDeviceEndsTheOlderToken) {
    auto client = service().client();
    const auto first = login(client, DemoEmail, DemoPassword, "DEVICE-A")["data"];
    const auto second = login(client, DemoEmail, DemoPassword, "DEVICE-B")["data"];

    // Token, member id and device all come from the first login and agree with each other, so only
    // the second login can be the cause of the refusal.
    const auto stale = logout(sixHeaders(first, "DEVICE-A"), first["id_user"]);
    EXPECT_EQ(stale["code"], "500");
    EXPECT_EQ(stale["msg"], "Auth Failed");
    // Again: the older token stays refused; it does not come back to life.
    EXPECT_EQ(logout(sixHeaders(first, "DEVICE-A"), first["id_user"])["msg"], "Auth Failed");

    // Comes last because it ends the session; it also shows that the refused calls left the newer
    // token working.
    EXPECT_EQ(logout(sixHeaders(second, "DEVICE-B"), second["id_user"])["code"], "200");
}

TEST_F(AccountsTest, LogoutEndsTheToken) {
    auto client = service().client();
    const auto data = login(client, DemoEmail, DemoPassword)["data"];
    EXPECT_EQ(logout(sixHeaders(data), data["id_user"])["code"], "200");
    // The headers are the same as in the accepted call above, so the first logout is the only
    // thing that changed.
    const auto after = logout(sixHeaders(data), data["id_user"]);
    EXPECT_EQ(after["code"], "500");
    EXPECT_EQ(after["msg"], "Auth Failed");
}

TEST_F(AccountsTest, HeadersThatDoNotMatchTheTokenAreRefused) {
    auto client = service().client();
    const auto data = login(client, DemoEmail, DemoPassword)["data"];
    // Headers are a multimap: emplace alone would add a second value beside the old one, so the
    // old one is erased first.
    const auto changed = [&](const std::string& header, const std::string& value) {
        auto headers = sixHeaders(data);
        headers.erase(header);
        headers.emplace(header, value);
        return headers;
    };
    auto withoutLevel = sixHeaders(data);
    withoutLevel.erase("USERLEVEL");
    const std::vector<std::pair<const char*, httplib::Headers>> cases = {
        {"another token", changed("KEY", std::string(64, 'a'))},
        {"empty token", changed("KEY", "")},
        {"another member id", changed("USERID", "999")},
        {"another level", changed("USERLEVEL", "9")},
        {"another partner", changed("CLIENTID", "999")},
        {"a header missing", withoutLevel},
    };
    for (const auto& [name, headers] : cases) {
        // The form names the real member in every row, so the rows differ in their headers alone.
        const auto answer = logout(headers, data["id_user"]);
        EXPECT_EQ(answer["code"], "500") << name;
        EXPECT_EQ(answer["msg"], "Auth Failed") << name;
    }
    // None of the refused attempts ended the real session.
    EXPECT_EQ(logout(sixHeaders(data), data["id_user"])["code"], "200");
}

TEST_F(AccountsTest, PasswordsAndTokensAreNeitherStoredNorLoggedInClear) {
    auto client = service().client();
    const auto token = login(client, DemoEmail, DemoPassword)["data"]["token"].get<std::string>();

    Database database(service().databaseFile());
    auto hashes = database.prepare("SELECT password_hash FROM members");
    while (hashes.step()) {
        // rfind from position 0 can match only at the very start, so a result of 0 means the text
        // begins with this prefix.
        EXPECT_EQ(hashes.text(0).rfind("pbkdf2-sha256$", 0), 0u);
        EXPECT_EQ(hashes.text(0).find(DemoPassword), std::string::npos);
    }
    // count(*) gives a row even when nothing matches. Binding the clear token finds a session only
    // if the token was stored as it is.
    auto tokens = database.prepare("SELECT count(*) FROM sessions WHERE token_digest = ?1");
    tokens.bind(1, token);
    ASSERT_TRUE(tokens.step());
    EXPECT_EQ(tokens.integer(0), 0);

    const auto log = service().errorLog();
    // Shows first that the log covers the login; without this the two searches below would pass on
    // an empty log.
    EXPECT_NE(log.find("/api/wl/executeLogin"), std::string::npos) << "requests are logged";
    EXPECT_EQ(log.find(DemoPassword), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
}

}  // namespace
}  // namespace reference_service::testing
