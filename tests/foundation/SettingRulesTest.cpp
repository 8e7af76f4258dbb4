/*
 * Checks the per-key setting rules against a freshly defined configuration and against tables of
 * typed values. It covers which texts each rule accepts or refuses and with what hint, and what
 * the settings dialogs store after clamping, rounding or refusing. It also covers which cross-key
 * combinations report as broken when one of their keys changes, and how the configuration password
 * is validated and switched on and off. Each table-driven test gets a key's rule through RuleOf,
 * feeds it a value and compares the outcome. The configuration-based tests call DefineAllKeys
 * first, so every key holds its default before anything is read.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/ConfigProtection.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/ZEPConfiguration.h"
#include "support/TestSupport.h"

using SettingRules::DialogValue;

namespace {

// Returns the rule for a key and throws when Find gives nullptr, so a mistyped key in a case table
// fails the test with its name instead of dereferencing a null pointer.
const SettingRules::Rule& RuleOf(const std::string& key) {
    const SettingRules::Rule* rule = SettingRules::Find(key);
    if (!rule) throw std::runtime_error("no rule for " + key);
    return *rule;
}

}  // namespace

// Each rule names a key that exists, once; and the defaults that a fresh
// configuration file is written with all follow the rules.
TEST(SettingRules, CoverDefinedKeysAndAcceptTheirDefaults) {
    FakeClock clock;
    ZEPConfiguration config;
    // DefineAllKeys writes every key's default, stamped with the fake clock's time, so the checks
    // below see exactly what a new configuration file would hold.
    DefineAllKeys(config, clock.Now());
    std::set<std::string_view> seen;
    for (const SettingRules::Rule& rule : SettingRules::All()) {
        EXPECT_TRUE(config.ItemExists(std::string(rule.key))) << rule.key;
        // KeysUnder must be empty, so each rule names a leaf item and never a section that only
        // groups other keys.
        EXPECT_TRUE(config.KeysUnder(std::string(rule.key)).empty()) << rule.key << " is a section";
        // set::insert sets .second to false for a key already in the set, which is how a second
        // rule for the same key is caught.
        EXPECT_TRUE(seen.insert(rule.key).second) << rule.key << " has two rules";
    }
    // Walks every stored item; items with no rule are skipped, and each one that has a rule must
    // accept its default value.
    config.forEachItem([&](const std::string& key, const std::string& value) {
        if (const SettingRules::Rule* rule = SettingRules::Find(key)) {
            EXPECT_EQ(SettingRules::Refusal(*rule, value), std::nullopt) << key << "=" << value;
        }
    });
}

TEST(SettingRules, RefuseWhatTheReadersCannotUse) {
    struct Case {
        const char* key;
        std::string value;
        const char* refusal;  // nullptr: accepted
    };
    // The cases are grouped by how the program reads the key. A near miss on an exact upper-case
    // read gets a "did you mean" hint: another letter case, a leading blank, or a synonym such as
    // false for NO. A text with no close match gets only the list of allowed values: empty,
    // DD/MM/YYYY, CSV. Numbers are checked against ranges, so 1e2 passes as 100 within 0 to 999,
    // while 2.5 and 1000 are refused.
    const Case cases[] = {
        // Read exactly: only upper case counts, so other spellings get a hint.
        {"CSV\\CSV_OUTPUT", "YES", nullptr},
        {"X27350\\DATA\\DATE_ORDER", "DMY", nullptr},
        {"X27350\\DATA\\DATE_ORDER", "YMD", nullptr},
        {"X27350\\DATA\\DATE_ORDER", "dmy", "must be MDY, DMY or YMD (upper case); did you mean DMY?"},
        {"X27350\\DATA\\DATE_ORDER", "DD/MM/YYYY", "must be MDY, DMY or YMD (upper case)"},
        {"CSV\\CSV_OUTPUT", "NO", nullptr},
        {"CSV\\CSV_OUTPUT", "yes", "must be YES or NO (upper case); did you mean YES?"},
        {"CSV\\CSV_OUTPUT", " YES", "must be YES or NO (upper case); did you mean YES?"},
        {"CSV\\CSV_OUTPUT", "false", "must be YES or NO (upper case); did you mean NO?"},
        {"CSV\\CSV_OUTPUT", "", "must be YES or NO (upper case)"},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY", "Yes", "did you mean YES?"},
        {"SOURCE\\CACHE\\ENABLED", "true", "must be TRUE or FALSE (upper case); did you mean TRUE?"},
        {"X27350\\SORTED_ARRAY", "TRUE", nullptr},
        {"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", "NO", "did you mean FALSE?"},
        // Read upper-cased.
        {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "yes", nullptr},
        {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "No", nullptr},
        {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "on", "must be YES or NO (in any letter case)"},
        // Converted leniently: any case, blanks around, or a number.
        {"OPTIONS\\PERFORMANCE\\THROTTLE", "true", nullptr},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", " False ", nullptr},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", "0", nullptr},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", "YES", "or a number (0 for FALSE); did you mean TRUE?"},
        {"X27350\\ARCHIVE", "abc", "must be TRUE or FALSE (in any letter case) or a number (0 for FALSE)"},
        // Whole numbers within the dialogs' ranges.
        {"SOURCE\\RECOVERY\\ATTEMPTS", "abc", "must be a whole number from 0 to 999"},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "0", nullptr},
        {"SOURCE\\RECOVERY\\ATTEMPTS", " 6 ", nullptr},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "1e2", nullptr},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "2.5", "must be a whole number from 0 to 999"},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "1000", "must be a whole number from 0 to 999"},
        {"SOURCE\\RECOVERY\\SECONDS", "0", "must be a whole number of seconds from 1 to 59"},
        {"OPTIONS\\KEEP_LOGS_FOR", "6", "must be a whole number of days from 7 to 1000"},
        {"OPTIONS\\KEEP_LOGS_FOR", "1000", nullptr},
        {"OPTIONS\\LOG_VERBOSITY", "10", "must be a whole number from 0 to 9"},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "24", "from 0 to 23"},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "-1", "from 0 to 23"},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "60", "from 0 to 59"},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "0", nullptr},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "1441", "of minutes from 0 to 1440"},
        {"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-86400", nullptr},
        {"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-86401", "from -86400 to 86400"},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT", "12.5", "of milliseconds from 1 to 9999"},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT", "0", "of milliseconds from 1 to 9999"},
        {"KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "0", "of seconds from 1 to 99"},
        {"KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", "100", "of seconds from 1 to 99"},
        {"KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "3", "must be 1 (Oracle) or 2 (SQL Server)"},
        {"KORVANVELM\\Y5_SERVER_INTERFACE_ID", "101", nullptr},
        {"KORVANVELM\\Y5_SERVER_INTERFACE_ID", "x101", "must be a whole number, 0 or more"},
        {"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT", "10368001", "of bytes from 1 to 10368000"},
        {"X27350\\NUMBER_HEADER_ROWS", "0", nullptr},
        {"X27350\\NUMBER_HEADER_ROWS", "-1", "must be a whole number of rows, 0 or more"},
        {"X27350\\DAYS_TO_ARCHIVE", "5", "of days from 7 to 1000"},
        // Columns count from 1.
        {"X27350\\DATA\\DATE_COL", "0", "must be a column number, 1 or more"},
        {"X27350\\DATA\\TAG_COL", "0", "must be a column number, 1 or more"},
        {"X27350\\DATA\\RESULT_COL", "4", nullptr},
        // Dates as the readers read them.
        {"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-04-2024 00:00:00", nullptr},
        {"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "2024-03-04 06:00", nullptr},
        {"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE", "yesterday", "must be a date and time, month first"},
        // Texts that anything but one of a few would silently change the meaning of.
        {"X27350\\DATA_DELIMITER", ",", nullptr},
        {"X27350\\DATA_DELIMITER", "\t", nullptr},
        {"X27350\\DATA_DELIMITER", ";", "must be \",\" (a comma) or a tab character"},
        {"X27350\\DATA_DELIMITER", "TAB", "did you mean a tab character?"},
        {"X27350\\DATA_DELIMITER", "\\t", "did you mean a tab character?"},
        {"X27350\\SOURCE_DATA_FORMAT", "NARROW", nullptr},
        {"X27350\\SOURCE_DATA_FORMAT", "wide", "must be WIDE or NARROW (upper case); did you mean WIDE?"},
        {"X27350\\SOURCE_DATA_FORMAT", "CSV", "must be WIDE or NARROW (upper case)"},
        {"X27350\\SOURCE_DATA_PATH", " \t", "must not be blank"},
        // The configuration password: counted in characters, not bytes.
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "1234", "must be 5 to 50 characters long"},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9", nullptr},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", std::string(50, 'p'), nullptr},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", std::string(51, 'p'), "must be 5 to 50 characters long"},
    };
    // Only a fragment of each refusal is required, so a case like "from 0 to 23" checks the range
    // without restating the whole message.
    for (const Case& c : cases) {
        // RuleOf throws for a key without a rule, so every key in this table must have one.
        const auto refusal = SettingRules::Refusal(RuleOf(c.key), c.value);
        if (!c.refusal) {
            EXPECT_EQ(refusal, std::nullopt) << c.key << "=" << c.value;
        } else {
            // ASSERT stops this test before *refusal could be dereferenced on an empty optional.
            ASSERT_TRUE(refusal.has_value()) << c.key << "=" << c.value;
            // find returns npos when the expected fragment is absent. The actual refusal is
            // streamed as well, so a failure shows what was said.
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << c.key << "=" << c.value << ": " << *refusal;
        }
    }
    // Keys outside the rule table, such as these two, give nullptr from Find, so RuleOf would
    // throw for them.
    EXPECT_EQ(SettingRules::Find("CSV\\CSV_OUT_PATH"), nullptr);
    EXPECT_EQ(SettingRules::Find("X27350\\FILES_MISSING_PERCENT"), nullptr);
}

// What the settings dialogs store for a typed text, with their messages.
TEST(SettingRules, DialogsClampRoundOrKeepAsTheirApplyRulesSay) {
    using A = DialogValue::Action;
    // The dialog's label for POLL_WAIT. That key's rounding and clamping messages, and its
    // refusal, name this label instead of the key path.
    const std::string poll = "Artificial Wait between Source Polling";
    struct Case {
        const char* key;
        const char* typed;
        A action;
        const char* stored;
        // The message texts in the order ApplyTyped emits them; an empty list means the dialog
        // stores the value without a message.
        std::vector<std::string> messages;
    };
    // Out-of-range numbers are usually clamped to the nearer bound, so a connection timeout of 150
    // stores 99 and 0 stores 1. Some far larger numbers, such as 40000 or 3000000000, are refused
    // with nothing applied, as is any text that is not a number. Halves go to the even neighbour:
    // 12.5 stores 12 and 13.5 stores 14. A few keys use their own fallback. MINUTELY_MINUTE -5
    // stores 10, DAYS_TO_REMOVE_FILES x stores 30, REFRESH_LOGSIZE 500 stores 1024 and
    // LIMIT_BY_DAYS_SETPOINT 365 stores 300. For POLL_WAIT -3.7, the rounding notice comes before
    // the minimum notice.
    const Case cases[] = {
        {"KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "0", A::Store, "1", {}},
        {"KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "150", A::Store, "99", {}},
        {"KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT",
         "abc",
         A::Refuse,
         "",
         {"Invalid value provided for 'KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT': \"abc\" is not a number from 1 "
          "to 99. Nothing was applied."}},
        {"KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT",
         "40000",
         A::Refuse,
         "",
         {"Invalid value provided for 'KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT': \"40000\" is not a "
          "number from 1 to 99. Nothing was applied."}},
        {"OPTIONS\\KEEP_LOGS_FOR", "3", A::Store, "7", {}},
        {"OPTIONS\\KEEP_LOGS_FOR", "5000", A::Store, "1000", {}},
        {"OPTIONS\\KEEP_LOGS_FOR",
         "abc",
         A::Refuse,
         "",
         {"Invalid value provided for 'OPTIONS\\KEEP_LOGS_FOR': \"abc\" is not a number from 7 to 1000. Nothing "
          "was applied."}},
        {"OPTIONS\\REFRESH_LOGSIZE", "500", A::Store, "1024", {}},
        {"SOURCE\\RECOVERY\\SECONDS", "60", A::Store, "59", {}},
        {"TARGET\\RECOVERY\\ATTEMPTS", "-2", A::Store, "0", {}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "12.5",
         A::Store,
         "12",
         {poll + " field can only accept whole numbers. 12.5 will be rounded to nearest whole number"}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "13.5",
         A::Store,
         "14",
         {poll + " field can only accept whole numbers. 13.5 will be rounded to nearest whole number"}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "0",
         A::Store,
         "1",
         {"Invalid value provided for " + poll + ". Will use minimum value of 1."}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "-3.7",
         A::Store,
         "1",
         {poll + " field can only accept whole numbers. -3.7 will be rounded to nearest whole number",
          "Invalid value provided for " + poll + ". Will use minimum value of 1."}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "10000",
         A::Store,
         "9999",
         {"Invalid value provided for " + poll + ". Will use maximum value of 9999."}},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "soon",
         A::Refuse,
         "",
         {"Invalid value provided for '" + poll + "': \"soon\" is not a number from 1 to 9999. Nothing was applied."}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "25", A::Store, "23", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "-3", A::Store, "0", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", "12.5", A::Store, "12", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", "13.5", A::Store, "14", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE",
         "40000",
         A::Refuse,
         "",
         {"Invalid value provided for 'OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE': \"40000\" is not a "
          "number from 0 to 59. Nothing was applied."}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "-5", A::Store, "10", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "0", A::Store, "0", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "2000", A::Store, "1440", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "100000", A::Store, "86400", {}},
        {"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-100000", A::Store, "-86400", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT", "0", A::Store, "1", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT", "2000000", A::Store, "1296000", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", "365", A::Store, "300", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", "14.5", A::Store, "14", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", "15.5", A::Store, "16", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT", "20000000", A::Store, "10368000", {}},
        {"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT",
         "lots",
         A::Refuse,
         "",
         {"Invalid value provided for 'SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT': \"lots\" is not a number from 1 to "
          "10368000. Nothing was applied."}},
        {"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT",
         "3000000000",
         A::Refuse,
         "",
         {"Invalid value provided for 'SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT': \"3000000000\" is not a number "
          "from 1 to 10368000. Nothing was applied."}},
        {"X27350\\DAYS_TO_ARCHIVE", "5", A::Store, "7", {"Days cannot be less than 7.\r\rSetting the value to 7 days"}},
        {"X27350\\DAYS_TO_REMOVE_FILES",
         "5",
         A::Store,
         "7",
         {"Days cannot be less than 7.\r\rSetting value to 7 days"}},
        {"X27350\\DAYS_TO_ARCHIVE",
         "2000",
         A::Store,
         "1000",
         {"Days cannot be greater than 1000.\r\rSetting the value to 1000 days"}},
        {"X27350\\DAYS_TO_REMOVE_FILES", "x", A::Store, "30", {"Days has to be numeric.\r\rSetting value to 30 days"}},
        {"X27350\\DAYS_TO_REMOVE_FILES", "45", A::Store, "45", {}},
        {"X27350\\DAYS_TO_REMOVE_FILES", "44.5", A::Store, "44", {}},
        {"X27350\\DATA\\DATE_COL", "0", A::Refuse, "", {"Error, DATE column cannot be less than 1"}},
        {"X27350\\DATA\\DATE_COL", "x", A::Refuse, "", {"Error, DATE column must be numeric greater than 1"}},
        {"X27350\\DATA\\TIME_COL", " 1 ", A::Store, "1", {}},
        {"X27350\\DATA\\TIME_COL", "2.5", A::Store, "2", {}},
        {"X27350\\DATA\\RESULT_COL", "x", A::Refuse, "", {"Error, RESULT column must be numeric"}},
        {"X27350\\DATA\\TAG_COL", "0", A::Refuse, "", {"Error, TAG column cannot be less than 1"}},
        {"X27350\\DATA\\TAG_COL", "1e12", A::Refuse, "", {"Error, TAG column cannot be greater than 2147483647"}},
        {"X27350\\NUMBER_HEADER_ROWS",
         "abc",
         A::Refuse,
         "",
         {"Invalid value provided for 'X27350\\NUMBER_HEADER_ROWS': \"abc\" is not a number 0 or more. Nothing was "
          "applied."}},
        {"X27350\\NUMBER_HEADER_ROWS", "3", A::Store, "3", {}},
        {"X27350\\NUMBER_HEADER_ROWS", "-2", A::Store, "0", {}},
        {"X27350\\NUMBER_HEADER_ROWS", "2.5", A::Store, "2", {}},
        {"X27350\\SOURCE_DATA_PATH", "  ", A::Refuse, "", {"Error, must specify Import Folder"}},
        {"OPTIONS\\LOG_VERBOSITY", "5", A::Store, "5", {}},
    };
    // For a refusal the stored value is not compared, since nothing is applied. Messages are
    // compared in full and in order for every case.
    for (const Case& c : cases) {
        // Called without a label, so refusal messages name the key path; the call further down
        // passes the dialog's box name instead.
        const DialogValue v = SettingRules::ApplyTyped(RuleOf(c.key), c.typed);
        EXPECT_EQ(v.action, c.action) << c.key << " <- " << c.typed;
        if (c.action == A::Store) {
            EXPECT_EQ(v.value, c.stored) << c.key << " <- " << c.typed;
        }
        std::vector<std::string> texts;
        // Only the texts are gathered here; the message titles are checked separately after the
        // loop.
        for (const auto& m : v.messages) texts.push_back(m.text);
        EXPECT_EQ(texts, c.messages) << c.key << " <- " << c.typed;
    }
    // A refusal names the box as the dialog gives it.
    EXPECT_EQ(SettingRules::ApplyTyped(RuleOf("OPTIONS\\KEEP_LOGS_FOR"), "x", "Keep Logfiles For").messages.at(0).text,
              "Invalid value provided for 'Keep Logfiles For': \"x\" is not a number from 7 to 1000. Nothing was "
              "applied.");
    // The performance, schedule and connection pages title their messages.
    EXPECT_EQ(SettingRules::ApplyTyped(RuleOf("OPTIONS\\KEEP_LOGS_FOR"), "x").messages.at(0).title,
              "Validation failed");
    // A clamping notice on the performance page carries the same title as a refusal.
    EXPECT_EQ(SettingRules::ApplyTyped(RuleOf("OPTIONS\\PERFORMANCE\\POLL_WAIT"), "0").messages.at(0).title,
              "Validation failed");
}

TEST(SettingRules, CombinationsAreCheckedWhenOneOfTheirKeysChanges) {
    struct Case {
        // Only the keys a case sets; every other key reads as NO through valueOf below.
        std::map<std::string, std::string> values;
        // The keys treated as just changed. A combination is evaluated only when one of its keys
        // is in this set.
        std::set<std::string> changed;
        std::vector<std::string> broken;  // the dialogs' messages of the broken rules
    };
    const std::string upload = "If Auto Uploading CSV file, Output to CSV must be checked!";
    const std::string input = "If importing Variables from CSV file, Output to CSV must be checked!";
    const std::string archive = "Error, must specify Archive Folder";
    // The second case leaves a broken pair unreported because only an unrelated key changed. The
    // third changes CSV_OUTPUT, which both the upload and the input combinations involve, so both
    // messages appear in that order. ARCHIVE is read leniently: "1" turns archiving on, so a blank
    // archive path breaks the rule, while "false" turns it off and an empty path is accepted.
    const Case cases[] = {
        {{{"CSV\\CSV_EXPORT", "YES"}, {"CSV\\CSV_OUTPUT", "NO"}}, {"CSV\\CSV_EXPORT"}, {upload}},
        {{{"CSV\\CSV_EXPORT", "YES"}, {"CSV\\CSV_OUTPUT", "NO"}}, {"OPTIONS\\LOG_VERBOSITY"}, {}},
        {{{"CSV\\CSV_EXPORT", "YES"}, {"CSV\\CSV_INPUT", "YES"}, {"CSV\\CSV_OUTPUT", "NO"}},
         {"CSV\\CSV_OUTPUT"},
         {upload, input}},
        {{{"CSV\\CSV_INPUT", "YES"}, {"CSV\\CSV_OUTPUT", "YES"}}, {"CSV\\CSV_INPUT", "CSV\\CSV_OUTPUT"}, {}},
        {{{"X27350\\ARCHIVE", "1"}, {"X27350\\ARCHIVE_DATA_PATH", " "}}, {"X27350\\ARCHIVE_DATA_PATH"}, {archive}},
        {{{"X27350\\ARCHIVE", "false"}, {"X27350\\ARCHIVE_DATA_PATH", ""}}, {"X27350\\ARCHIVE"}, {}},
    };
    for (const Case& c : cases) {
        // Answers BrokenCombinations' reads from the case's map and gives NO for any key the case
        // leaves out, so flags the case does not mention read as off.
        auto valueOf = [&](std::string_view key) {
            const auto it = c.values.find(std::string(key));
            return it == c.values.end() ? std::string("NO") : it->second;
        };
        std::vector<std::string> broken;
        // Each result is a combination; its dialogMessage is the text the dialogs show when it
        // breaks.
        for (const auto* b : SettingRules::BrokenCombinations(valueOf, c.changed))
            broken.emplace_back(b->dialogMessage);
        // std::set keeps the changed keys sorted, so the first one labels a failing case in a
        // stable way.
        EXPECT_EQ(broken, c.broken) << *c.changed.begin();
    }
    // Describe renders the combination at index 1 with the value it requires. This expectation
    // also pins that index 1 ties CSV_OUTPUT to CSV_INPUT.
    EXPECT_EQ(SettingRules::Describe(SettingRules::Combinations()[1], "YES"),
              "CSV\\CSV_OUTPUT must be YES when CSV\\CSV_INPUT is YES");
}

TEST(ConfigProtection, PasswordsAreComparedExactlyAndCheckedInOrder) {
    FakeClock clock;
    ZEPConfiguration config;
    DefineAllKeys(config, clock.Now());
    // A fresh configuration has protection off, yet its stored password still compares exactly:
    // the default text matches, and the same text with a leading blank does not.
    EXPECT_FALSE(ConfigProtection::IsOn(config));
    EXPECT_TRUE(ConfigProtection::IsCurrentPassword(config, "60482"));
    EXPECT_FALSE(ConfigProtection::IsCurrentPassword(config, " 60482"));

    struct Case {
        std::string typed, repeated;
        const char* refusal;
    };
    // The match is checked before the length, so "abcd" against "abce" reports the mismatch and
    // not the shortness. Five characters pass; four or none fail the minimum, and 51 fail the
    // maximum of 50.
    const Case cases[] = {
        {"abcd", "abce", "New passwords do not match."},  // a mismatch before a short one
        {"", "", "Password must be at least 5 characters long."},
        {"abcd", "abcd", "Password must be at least 5 characters long."},
        {"abcde", "abcde", nullptr},
        {std::string(51, 'x'), std::string(51, 'x'), "Password must be at most 50 characters long."},
    };
    for (const Case& c : cases) {
        const auto refusal = ConfigProtection::NewPasswordRefusal(c.typed, c.repeated);
        if (c.refusal) {
            // The whole refusal text is compared here, unlike the fragment match in the rule
            // tests.
            EXPECT_EQ(refusal, std::optional<std::string>(c.refusal)) << c.typed;
        } else {
            EXPECT_EQ(refusal, std::nullopt) << c.typed;
        }
    }

    // The password keeps its inner blank, and letter case counts when it is compared afterwards.
    ConfigProtection::SwitchOn(config, "Se cret");
    EXPECT_TRUE(ConfigProtection::IsOn(config));
    EXPECT_TRUE(ConfigProtection::IsCurrentPassword(config, "Se cret"));
    EXPECT_FALSE(ConfigProtection::IsCurrentPassword(config, "se cret"));
    // After SwitchOff, IsOn reports false again.
    ConfigProtection::SwitchOff(config);
    EXPECT_FALSE(ConfigProtection::IsOn(config));
    config.setItem(ConfigProtection::kFlagKey, "yes");  // a hand-edited file: not exactly YES, so off
    EXPECT_FALSE(ConfigProtection::IsOn(config));
}
