#include <gtest/gtest.h>

#include "targetdb/CommonUISuperUserLogin.h"

namespace {

using namespace CommonUISuperUserLogin;

TEST(SuperUserLogin, StoredPasswordsDecode) {
    const struct {
        std::string stored;
        std::optional<std::string> clear;
    } cases[] = {
        {EncodeVelmPassword("Secret7"), std::string("Secret7")},
        {EncodeVelmPassword(""), std::string()},
        {"ab" + std::string() + "cde", std::string()},  // exactly five characters: an empty password
        {"abcd", std::nullopt},                         // too short to hold one
        // The last character of the body is the first of the password, raised by 28.
        {std::string("..") + static_cast<char>('A' - 28) + "...", std::string("A")},
        {std::string("..") + static_cast<char>('b' - 29) + static_cast<char>('a' - 28) + "...", std::string("ab")},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeVelmPassword(c.stored), c.clear) << c.stored;
}

}  // namespace
