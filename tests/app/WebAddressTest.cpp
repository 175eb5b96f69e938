/*
 * Checks isWebAddress against a table of accepted and rejected texts, then on both sides of its
 * length limit.
 */
#include <gtest/gtest.h>

#include "app/WebAddress.h"

namespace library {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsAddressesWithAHostQualify) {
    const struct {
        const char* text;
        bool web;
    } cases[] = {
        {"http://contoh.example/promo?a=1&b=2", true},
        {"https://update.example/client", true},
        {"HTTPS://UPDATE.EXAMPLE/", true},
        {"file:///bin/sh", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example/x", false},
        {"http://", false},
        {"https:///path-only", false},
        {"", false},
        {"#", false},
        {"mailto:a@b.c", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWebAddress(c.text), c.web) << c.text;
    }
    // The longest address qualifies; one character more does not.
    const std::string start = "https://contoh.example/";
    // The prefix is 23 characters, so kMaxWebAddressLength - 23 letters bring the total to exactly
    // the limit.
    const std::string longest = start + std::string(kMaxWebAddressLength - start.size(), 'a');
    EXPECT_TRUE(isWebAddress(longest));
    EXPECT_FALSE(isWebAddress(longest + "a"));
}

}  // namespace
}  // namespace library
