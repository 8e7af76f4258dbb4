/*
 * Tests SettingsText's parsing helpers and SettingsReader's typed reads: boolean and whole-number
 * conversion, flags read per their key's rule, range-checked numbers, and the errors a broken
 * setting raises. The fixture defines all keys with a fixed date. With then writes a text into
 * kKey and returns the reader bound to that same configuration, so each read sees the value just
 * written. The plain reads give an empty optional on bad text. The OrThrow reads raise ZepError
 * with a description naming the key's path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/ZepError.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/SettingsReader.h"
#include "foundation/ZEPConfiguration.h"

// The typed reads every part of the program shares: what each text gives, and
// the exact errors a broken setting raises (they reach the session log as they
// are).
namespace {

// A key without a rule: it holds any text.
constexpr Key kKey = Key::LimitFacility;

struct SettingsReaderTest : ::testing::Test {
    // Every key is defined before any read, so a read of any Key finds an item.
    SettingsReaderTest() { DefineAllKeys(config, DateTime::fromParts(2024, 3, 5, 0, 0, 0)); }
    const SettingsReader& With(const std::string& text) {
        config.setItem(kKey, text);
        return reader;
    }
    ZEPConfiguration config;
    // Declared after config so that it is constructed from an already-built configuration, since
    // members are initialised in declaration order.
    SettingsReader reader{config};
};

TEST(SettingsText, BooleanTexts) {
    // TRUE and FALSE are accepted in any letter case, with blanks around them. Any number is
    // accepted too, with 0 as false, so -1 and 2.5 are true. YES, NO, empty, T and TRUE! give no
    // value.
    struct Case {
        const char* text;
        std::optional<bool> expected;
    } cases[] = {
        {"TRUE", true}, {"true", true}, {" True ", true}, {"FALSE", false}, {"fAlSe", false},
        {"-1", true},   {"1", true},    {"2.5", true},    {"0", false},     {"0.0", false},
        {"YES", {}},    {"NO", {}},     {"", {}},         {"T", {}},        {"TRUE!", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsText::Boolean(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SettingsText, WholeNumbersRoundHalvesToEvenAndKeepToTheirRange) {
    // Rounding happens before the range check. 100.5 rounds to the even 100 and fits, 99.5 rounds
    // up to 100, and 101.5 rounds to 102 and falls outside.
    struct Case {
        const char* text;
        long lo, hi;
        std::optional<long> expected;
    } cases[] = {
        {"42", -100, 100, 42},         {"2.5", -100, 100, 2},
        {"3.5", -100, 100, 4},         {"-2.5", -100, 100, -2},
        {"2.6", -100, 100, 3},         {"100.4", -100, 100, 100},
        {"100.5", -100, 100, 100},  // the half goes to the even 100, inside the range
        {"99.5", -100, 100, 100},      {"101.5", -100, 100, std::nullopt},
        {"-100.5", -100, 100, -100},   {"-101", -100, 100, std::nullopt},
        {"0", 1, 10, std::nullopt},    {"abc", -100, 100, std::nullopt},
        {"", -100, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsText::WholeNumber(c.text, c.lo, c.hi), c.expected)
            << "'" << c.text << "' in [" << c.lo << ", " << c.hi << "]";
    }
    // Without bounds: the 32-bit range.
    EXPECT_EQ(SettingsText::WholeNumber("-2147483648"), -2147483648L);
    EXPECT_EQ(SettingsText::WholeNumber("2147483647"), 2147483647L);
    // One past the top is refused here, unlike WholeNumberOrThrow further down, which holds such a
    // value at the edge.
    EXPECT_EQ(SettingsText::WholeNumber("2147483648"), std::nullopt);
}

// A flag reads as its rule says: capitals only, any letter case, or the
// usual text-to-boolean conversion; a text it cannot read is off.
TEST_F(SettingsReaderTest, FlagsReadAsTheirRuleSays) {
    // PasswordProtectInteractiveImport needs exactly YES and CacheEnabled exactly TRUE.
    // EncryptProtectConfig takes YES in any letter case but not with a leading blank.
    // RemoveSourceFile uses the lenient conversion, so YES and an empty text are off.
    struct Case {
        Key key;
        const char* text;
        bool on;
    } cases[] = {
        {Key::PasswordProtectInteractiveImport, "YES", true},
        {Key::PasswordProtectInteractiveImport, "yes", false},
        {Key::PasswordProtectInteractiveImport, " YES", false},
        {Key::PasswordProtectInteractiveImport, "TRUE", false},
        {Key::CacheEnabled, "TRUE", true},
        {Key::CacheEnabled, "True", false},
        {Key::CacheEnabled, "1", false},
        {Key::EncryptProtectConfig, "yes", true},
        {Key::EncryptProtectConfig, "Yes", true},
        {Key::EncryptProtectConfig, " YES", false},
        {Key::RemoveSourceFile, "TRUE", true},
        {Key::RemoveSourceFile, " true ", true},
        {Key::RemoveSourceFile, "1", true},
        {Key::RemoveSourceFile, "0", false},
        {Key::RemoveSourceFile, "YES", false},
        {Key::RemoveSourceFile, "", false},
    };
    for (const Case& c : cases) {
        config.setItem(c.key, c.text);
        EXPECT_EQ(reader.Flag(c.key), c.on) << Path(c.key) << "='" << c.text << "'";
    }
    // LogVerbosity is not read as a flag, and Flag rejects it with logic_error instead of
    // returning a value.
    EXPECT_THROW(reader.Flag(Key::LogVerbosity), std::logic_error);
}

TEST_F(SettingsReaderTest, WholeNumbersKeepToTheKeysRange) {
    // Whole applies the key's own range. LogVerbosity, from 0 to 9, refuses 10 and rounds 2.5 to
    // 2. KeepLogsFor refuses 6. kKey, having no rule, spans the 32-bit range.
    struct Case {
        Key key;
        const char* text;
        std::optional<long> value;
    } cases[] = {
        {Key::LogVerbosity, "9", 9},         {Key::LogVerbosity, "10", {}}, {Key::LogVerbosity, "2.5", 2},
        {Key::LogVerbosity, "high", {}},     {Key::KeepLogsFor, "6", {}},   {Key::KeepLogsFor, "1000", 1000},
        {kKey, "-2147483648", -2147483648L}, {kKey, "2147483648", {}},
    };
    for (const Case& c : cases) {
        config.setItem(c.key, c.text);
        EXPECT_EQ(reader.Whole(c.key), c.value) << Path(c.key) << "='" << c.text << "'";
    }
}

TEST_F(SettingsReaderTest, TypedReadsOfAKey) {
    // Text returns the stored value unchanged, blanks included.
    EXPECT_EQ(With(" text kept as is ").Text(kKey), " text kept as is ");
    EXPECT_EQ(With("false").Boolean(kKey), false);
    EXPECT_EQ(With("12.75").Number(kKey), 12.75);
    EXPECT_EQ(With("twelve").Number(kKey), std::nullopt);
    // Dates are read month first, so 03-05-2024 is the fifth of March.
    EXPECT_EQ(With("03-05-2024 14:30:00").Date(kKey), DateTime::fromParts(2024, 3, 5, 14, 30, 0));
    EXPECT_EQ(With("not a date").Date(kKey), std::nullopt);

    EXPECT_TRUE(With("TRUE").BooleanOrThrow(kKey));
    EXPECT_FALSE(With("0").BooleanOrThrow(kKey));
    EXPECT_EQ(With("2.5").WholeNumberOrThrow(kKey), 2);
    // Halves go to the even neighbour here too: 2.5 gives 2, and -7.5 gives -8.
    EXPECT_EQ(With("-7.5").WholeNumberOrThrow(kKey), -8);
    // Beyond the 32-bit range the number is held at its edge, not refused.
    EXPECT_EQ(With("1e12").WholeNumberOrThrow(kKey), 2147483647L);
    // The negative edge held here is -2147483647, one above the -2147483648 that WholeNumber
    // accepts.
    EXPECT_EQ(With("-1e12").WholeNumberOrThrow(kKey), -2147483647L);
    EXPECT_EQ(With("03-05-2024 00:00:00").DateOrThrow(kKey), DateTime::fromParts(2024, 3, 5, 0, 0, 0));
}

TEST_F(SettingsReaderTest, ABrokenSettingRaisesTypeMismatchNamingTheKey) {
    // Every expected description begins with this prefix naming the key's path.
    const std::string setting = "Type mismatch: the setting " + Path(kKey);
    struct Case {
        const char* text;
        // Captureless lambdas convert to this plain function pointer, so each case carries the
        // read it performs.
        void (*read)(const SettingsReader&);
        std::string description;
    } cases[] = {
        {"YES", [](const SettingsReader& r) { r.BooleanOrThrow(kKey); }, setting + " is neither TRUE nor FALSE"},
        {"", [](const SettingsReader& r) { r.BooleanOrThrow(kKey); }, setting + " is neither TRUE nor FALSE"},
        {"ten", [](const SettingsReader& r) { r.WholeNumberOrThrow(kKey); }, setting + " is not a number"},
        {"", [](const SettingsReader& r) { r.WholeNumberOrThrow(kKey); }, setting + " is not a number"},
        {"yesterday", [](const SettingsReader& r) { r.DateOrThrow(kKey); }, setting + " is not a date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        try {
            c.read(With(c.text));
            // Reaching this line means the read returned normally, which fails the case, since
            // every case must throw.
            ADD_FAILURE() << "no error";
        } catch (const ZepError& e) {
            // Every broken-setting case raises error number 13, whatever the read.
            EXPECT_EQ(e.number(), 13);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

}  // namespace
