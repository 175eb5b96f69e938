// The account windows' rules on their own: the two patterns, the order of validation, the
// payload and the region lists.
#include <gtest/gtest.h>

#include <QLocale>
#include <nlohmann/json.hpp>

#include "account/AccountPatterns.h"
#include "account/AccountTexts.h"
#include "account/RegionLists.h"
#include "account/RegistrationPayload.h"
#include "account/RegistrationRules.h"

namespace library::testing {
namespace {

namespace texts = account_texts;

// The pattern is pinned as text by its length, start and end. A changed character in the middle
// that keeps the length passes here and can only show up in the address cases of the next test.
// The doubled backslashes are C++ escapes, so the pattern itself holds \d and \x20 with one
// backslash each.
TEST(AccountPatternsTest, EmailPatternIsTheOneLineOfThreeHundredSixtyFiveCharacters) {
    EXPECT_EQ(kEmailPattern.size(), 365u);
    EXPECT_TRUE(kEmailPattern.starts_with("^((?>[a-zA-Z\\d!#$%&'*+\\-/=?^_`{|}~]+\\x20*|"));
    EXPECT_TRUE(kEmailPattern.ends_with("\\])(?(angle)>)$"));
}

TEST(AccountPatternsTest, EmailAddresses) {
    struct Case {
        const char* address;
        bool valid;
    };
    // The accepted rows cover the less usual forms: a quoted local part, an address literal in
    // square brackets, and a display name before an address in angle brackets. Many rejected rows
    // are a near miss of a valid form. For example, an angle bracket on one side only fails,
    // although the pair is accepted, and 256 is one above the largest IPv4 octet.
    const Case cases[] = {
        {"demo@perpustakaan.example", true},
        {"rina.pembaca+buku@mail.kampus.ac.id", true},
        {"\"rina pembaca\"@example.com", true},
        {"\"tanda \\\" kutip\"@example.com", true},
        {"rina@[192.168.10.1]", true},
        {"rina@[IPv6:2001:db8::1]", true},
        {"Rina Pembaca <rina@example.com>", true},
        {"rina", false},
        {"rina@", false},
        {"rina@example", false},
        {"rina@example.c", false},
        {"rina@-example.com", false},
        {"rina@example-.com", false},
        {".rina@example.com", false},
        {"rina..pembaca@example.com", false},
        {"rina pembaca@example.com", false},
        {"\"tanpa penutup@example.com", false},
        {"rina@[256.1.1.1]", false},
        {"rina@[192.168.10]", false},
        {"<rina@example.com", false},
        {"rina@example.com>", false},
        {"rina@@example.com", false},
        {"rina@exa mple.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidEmailRegEx(c.address), c.valid) << c.address;
    }
}

TEST(AccountPatternsTest, PasswordsNeedEightLettersAndDigitsWithOneOfEach) {
    struct Case {
        const char* password;
        bool valid;
    };
    // Each rejected row breaks a single condition, so a failure points at that condition.
    // "abcdéfg1", for instance, has eight characters and a digit, which leaves the accented letter
    // as the only reason to refuse it.
    const Case cases[] = {
        {"abcdefgh", false},   // eight letters, no digit
        {"abcdefg1", true},    // seven letters and a digit
        {"ABCDEFG1", true},    // capitals are letters too
        {"abcdefg1_", false},  // only letters and digits
        {"abcdef1", false},    // seven characters
        {"abcd 123", false},   // a blank is neither
        {"12345678", false},   // no letter
        {"abcdéfg1", false},   // no letters outside ASCII
        {"Baca2026", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validatePassword(c.password), c.valid) << c.password;
    }
}

// This is the valid starting point of the rule cases, and "everything filled" expects no failure
// from it. The values are given by position, so they must follow the member order of
// RegistrationInputs; two swapped strings would still compile. Both passwords must stay equal
// here, because the cases that change only one of them rely on that.
RegistrationInputs complete() {
    return RegistrationInputs{"Yogyakarta",   "Rina Pembaca",  "3404015708900002",
                              "Gondomanan",   "Ngupasan",      "Kota Yogyakarta",
                              "KTP",          "DI Yogyakarta", "Jl. Malioboro 12",
                              "Guru",         "Strata 1 ",     "rina@pembaca.example",
                              "/tmp/ktp.jpg", "/tmp/saya.png", "SMA 1",
                              "Rahasia123",   "Rahasia123",    "081298765432"};
}

TEST(RegistrationRulesTest, TheFirstBrokenRuleInCreationOrderIsShown) {
    // The result shared by the cases that expect the general "all fields" text; its second part is
    // empty, while the address and password failures carry an input's name there.
    const ValidationFailure required{texts::kAllFieldsRequired, ""};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a capturing
        // lambda would not convert to it.
        void (*change)(RegistrationInputs&);
        std::optional<ValidationFailure> expected;
    };
    const Case cases[] = {
        {"everything filled", [](RegistrationInputs&) {}, std::nullopt},
        {"only the place of birth missing, with other faults after it",
         [](RegistrationInputs& i) {
             // Four inputs are broken at once. Were the address looked at first, the result would
             // be kAddressRequired with "edAlamat" instead of the general text.
             i.edKotaLahir.clear();
             i.edAlamat.clear();
             i.edEmail = "salah";
             i.edPass2 = "lain";
         },
         required},
        {"a region list before the address",
         [](RegistrationInputs& i) {
             // Together with the next case this fixes the address's place: a missing region wins
             // over it, and it wins over a missing occupation.
             i.cmbKelurahan.clear();
             i.edAlamat.clear();
         },
         required},
        {"the address before the occupation",
         [](RegistrationInputs& i) {
             i.edAlamat.clear();
             i.cmbPekerjaan.clear();
         },
         ValidationFailure{texts::kAddressRequired, "edAlamat"}},
        {"no education chosen", [](RegistrationInputs& i) { i.cmbPendidikan.clear(); }, required},
        {"the e-mail pattern before the photos",
         [](RegistrationInputs& i) {
             // Both faults have different texts, so getting the e-mail text shows that the pattern
             // is tested before the missing photo is noticed.
             i.edEmail = "rina@";
             i.edFoto.clear();
         },
         ValidationFailure{texts::kEmailFormatWrong, ""}},
        {"an empty photo before the password",
         [](RegistrationInputs& i) {
             // "x" breaks the password rule and also differs from the repeat, yet the missing
             // photo is what must be reported.
             i.edFotoProfil.clear();
             i.edPass1 = "x";
         },
         required},
        {"empty password and empty repeat",
         [](RegistrationInputs& i) {
             // Two empty passwords are equal, so comparing them would find no fault. The general
             // text is expected here, whereas clearing only the repeat gives kRepeatPassword.
             i.edPass1.clear();
             i.edPass2.clear();
         },
         required},
        {"a password with an empty repeat", [](RegistrationInputs& i) { i.edPass2.clear(); },
         ValidationFailure{texts::kRepeatPassword, "edPass2"}},
        {"a repeat that differs", [](RegistrationInputs& i) { i.edPass2 = "Rahasia124"; },
         ValidationFailure{texts::kRepeatPassword, "edPass2"}},
        {"eight letters without a digit",
         [](RegistrationInputs& i) { i.edPass1 = i.edPass2 = "abcdefgh"; },
         ValidationFailure{texts::kPasswordRule, "edPass1"}},
        {"seven letters and a digit",
         [](RegistrationInputs& i) { i.edPass1 = i.edPass2 = "abcdefg1"; }, std::nullopt},
        {"with an underscore added",
         [](RegistrationInputs& i) { i.edPass1 = i.edPass2 = "abcdefg1_"; },
         ValidationFailure{texts::kPasswordRule, "edPass1"}},
        {"seven characters", [](RegistrationInputs& i) { i.edPass1 = i.edPass2 = "abcde12"; },
         ValidationFailure{texts::kPasswordRule, "edPass1"}},
        {"the telephone last of all", [](RegistrationInputs& i) { i.edTelepon.clear(); }, required},
    };
    for (const auto& c : cases) {
        // Every case starts from fresh inputs, so the changes of one case never reach the next.
        RegistrationInputs inputs = complete();
        c.change(inputs);
        EXPECT_EQ(firstValidationFailure(inputs), c.expected) << c.name;
    }
}

TEST(RegistrationPayloadTest, MembersComeInOrderAsEscapedJsonStrings) {
    // The address holds a real line break and one backslash, and the name holds quotes: the
    // characters that JSON must escape.
    RegistrationPayload payload{"517",
                                "rina@pembaca.example",
                                "Rahasia123",
                                "Rina \"Ibu\" Pembaca",
                                "11",
                                "1101",
                                "110101",
                                "1101012001",
                                "1990-08-17",
                                "P",
                                "3404015708900002",
                                "KTP",
                                "Guru",
                                "Strata 1 ",
                                "Jl. Malioboro 12\nRT 03\\RW 04",
                                "Kota Yogyakarta",
                                "081298765432"};
    const std::string text = registrationPayloadText(payload);

    // In a raw string backslashes stand as typed, so this looks for the escaped form: \n as two
    // characters, and the single backslash of the address doubled.
    EXPECT_NE(text.find(R"("alamat":"Jl. Malioboro 12\nRT 03\\RW 04")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("nama":"Rina \"Ibu\" Pembaca")"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "the line break travels escaped";

    // ordered_json keeps the members in the order of the text. The plain json type would sort them
    // by name, and the order check below would say nothing about the payload.
    const auto parsed = nlohmann::ordered_json::parse(text);
    std::vector<std::string> members;
    for (const auto& [key, value] : parsed.items()) {
        members.push_back(key);
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(members,
              (std::vector<std::string>{"id_mitra", "username", "password", "nama", "id_provinsi",
                                        "id_kota", "id_kecamatan", "id_kelurahan", "tgl_lahir",
                                        "gender", "nomor_identitas", "jenis_identitas", "pekerjaan",
                                        "pendidikan", "alamat", "kota", "no_telepon"}));
    EXPECT_EQ(parsed["alamat"], "Jl. Malioboro 12\nRT 03\\RW 04");
    // The trailing blank belongs to the value and must survive, so the payload may not trim its
    // fields.
    EXPECT_EQ(parsed["pendidikan"], "Strata 1 ");
}

TEST(RegionListsTest, AnswersBecomeNameToIdMapsOrFailureTexts) {
    // Seven entries give four regions. The second "Aceh" does not replace id 11 with 99, the entry
    // without a name and the bare string are skipped, and the numeric id 51 becomes the text "51".
    const RegionList list = readRegionList(Json::parse(R"({"code":"200","data":[
        {"id":"12","nama":"sumatera utara"},{"id":"11","nama":"Aceh"},{"id":"31","nama":"Banten"},
        {"id":"99","nama":"Aceh"},{"id":"13"},{"nama":"Bali","id":51},"not a region"]})"));
    ASSERT_TRUE(list.ids.has_value());
    EXPECT_EQ(
        *list.ids,
        (RegionIds{{"Aceh", "11"}, {"Bali", "51"}, {"Banten", "31"}, {"sumatera utara", "12"}}));
    EXPECT_EQ(sortedRegionNames(*list.ids),
              (std::vector<std::string>{"Aceh", "Bali", "Banten", "sumatera utara"}));

    // An empty list is a successful answer: the ids are present but empty, unlike the failures
    // below, where they are absent.
    EXPECT_EQ(readRegionList(Json::parse(R"({"data":[]})")).ids, RegionIds{});
    const RegionList failed = readRegionList(ErrorAnswer("", "Connection refused"));
    EXPECT_FALSE(failed.ids.has_value());
    EXPECT_EQ(failed.failure, "Connection refused");
    // Data that is an object, an array at the top level, and null must each give a failure text
    // rather than an empty list.
    for (const char* unreadable : {R"({"data":{"id":"11"}})", R"([1,2])", "null"}) {
        const RegionList read = readRegionList(Json::parse(unreadable));
        EXPECT_FALSE(read.ids.has_value()) << unreadable;
        EXPECT_FALSE(read.failure.empty()) << unreadable;
    }
}

// Byte order (and ASCII-only case folding) puts every accented name after "Z"; the lists follow
// the locale's collation instead, so the same names come out in the language's own order.
TEST(RegionListsTest, NamesFollowTheLocalesCollation) {
    RegionIds ids;
    for (const char* name : {"Zamboanga", "Éclair", "Ärzte", "ebony", "Öland", "Ostrava", "Ñandú",
                             "Nusa", "aceh", "Aceh"}) {
        // "aceh" and "Aceh" must both stay as separate keys. A map that ignored case would drop
        // the second one, and the lists below expect both.
        ids.emplace(name, "1");
    }
    // Accents and case matter only between names that are otherwise equal. "Éclair" follows
    // "ebony" because c follows b, "Ñandú" precedes "Nusa" because a precedes u, and "Aceh" comes
    // before "aceh".
    const std::vector<std::string> indonesian = {"Aceh",  "aceh", "Ärzte", "ebony",   "Éclair",
                                                 "Ñandú", "Nusa", "Öland", "Ostrava", "Zamboanga"};
    EXPECT_EQ(sortedRegionNames(ids, QLocale(QLocale::Indonesian, QLocale::Indonesia)), indonesian);
    EXPECT_EQ(sortedRegionNames(ids, QLocale(QLocale::English, QLocale::UnitedStates)), indonesian);
    // Spanish has its own letter after "N".
    EXPECT_EQ(sortedRegionNames(ids, QLocale(QLocale::Spanish, QLocale::Spain)),
              (std::vector<std::string>{"Aceh", "aceh", "Ärzte", "ebony", "Éclair", "Nusa", "Ñandú",
                                        "Öland", "Ostrava", "Zamboanga"}));
    // A machine that tells no language sorts as the client's own language does.
    EXPECT_EQ(sortedRegionNames(ids, QLocale::c()), indonesian);
}

}  // namespace
}  // namespace library::testing
