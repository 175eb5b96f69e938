/*
 * Pins down how the pages read fields out of a service answer, where the same value may arrive as
 * a number, a text or not at all. Absent fields give a neutral value: empty text, zero or an empty
 * array. A null read as text or count, and a text that is no number, raise PageDataError instead.
 */
#include <gtest/gtest.h>

#include "pages/AnswerValue.h"

namespace library::pages {
namespace {

TEST(AnswerValue, ReadsScalarsAsTheirText) {
    const Json book = Json::parse(R"({"judul": "Laskar", "stok": 3, "big": 4294967296,
        "rate": 4.5, "whole": 3.0, "neg": -2, "ada": true, "tidak": false, "kosong": ""})");
    // 4294967296 is 2 to the power of 32 and would be lost in a 32-bit integer. 3.0 loses its
    // fraction while 4.5 keeps it.
    const std::pair<const char*, const char*> cases[] = {
        {"judul", "Laskar"}, {"stok", "3"},  {"big", "4294967296"}, {"rate", "4.5"},
        {"whole", "3"},      {"neg", "-2"},  {"ada", "true"},       {"tidak", "false"},
        {"kosong", ""},      {"absent", ""},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(fieldText(book, key), expected) << key;
    }
}

TEST(AnswerValue, NullFailsThePageWithTheKeyNamed) {
    const Json book = Json::parse(R"({"penulis": null})");
    try {
        fieldText(book, "penulis");
        // Reached only if no exception was thrown.
        FAIL() << "null read as text";
    } catch (const PageDataError& failure) {
        EXPECT_NE(std::string(failure.what()).find("penulis"), std::string::npos);
    }
    EXPECT_THROW(fieldCount(book, "penulis"), PageDataError);
}

TEST(AnswerValue, CountsComeFromNumbersOrNumericTexts) {
    const Json answer =
        Json::parse(R"({"total": 12, "total_rows": "95", "count": "x1", "f": 7.0})");
    EXPECT_EQ(fieldCount(answer, "total"), 12);
    EXPECT_EQ(fieldCount(answer, "total_rows"), 95);
    EXPECT_EQ(fieldCount(answer, "f"), 7);
    // The key is absent, which counts as zero and not as an error.
    EXPECT_EQ(fieldCount(answer, "total_kategori"), 0);
    EXPECT_THROW(fieldCount(answer, "count"), PageDataError);
}

TEST(AnswerValue, AbsentOrMistypedArraysReadAsEmpty) {
    const Json answer = Json::parse(R"({"data": [1, 2], "rows": {"a": 1}})");
    EXPECT_EQ(fieldArray(answer, "data").size(), 2u);
    // An object is not taken for an array, even though it has one member.
    EXPECT_TRUE(fieldArray(answer, "rows").empty());
    EXPECT_TRUE(fieldArray(answer, "absent").empty());
    // A null answer is accepted as well.
    EXPECT_TRUE(fieldArray(Json(), "data").empty());
}

}  // namespace
}  // namespace library::pages
