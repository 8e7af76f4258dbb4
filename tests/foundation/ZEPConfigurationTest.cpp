/*
 * Exercises ZEPConfiguration end to end: a store of backslash-separated keys with defaults, which
 * it reads from and saves to an XML file with a `spec` header and a `data` tree. The fixture gives
 * each test a fresh temporary folder, a fake clock and a text logger, and defines the full key set
 * from the clock's current time. Tests then call `ReadConfig` and `SaveConfig`, often through a
 * second instance on the same file, and inspect the raw file, its permissions and the log text.
 * Covered behaviour includes change tracking, validation failures, encryption, merging with what
 * is already on disk, and exact round-trips of awkward byte values.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ConfigurationKeys.h"
#include "foundation/ZEPConfiguration.h"
#include "foundation/ZEPLoggerTXT.h"
#include "platform/XmlDocument.h"
#include "support/StrictXml.h"
#include "support/TestSupport.h"

namespace {
// Members are built in declaration order (dir, clock, log, config), so `log(clock)` in the
// initializer list relies on `clock` being declared before `log`.
struct Config : ::testing::Test {
    Config() : log(clock) {
        log.LogPath(dir.file("log"));
        log.Enabled(true);
        // At verbosity 2 the tests can look for the configuration's log lines, and
        // `dumpConfiguration` writes its output (DumpMasksPasswords shows that verbosity 1
        // silences it).
        log.Verbosity(2);
        config.LogHandler(&log);
        // The path is padded with blanks, yet MissingFileBecomesDefaultFileWithEveryKey expects
        // the log to name the bare path, so `path()` must trim it.
        config.path("  " + dir.file("x27350.xml") + " ");
        // The computed date defaults are derived from the time passed here, which is why every
        // second instance in these tests is set up with the same `clock.Now()`.
        DefineAllKeys(config, clock.Now());
    }
    // The logger opens its file on the first write, so this reads whichever file is current at the
    // moment of the call.
    std::string LogText() const { return ReadText(log.CurrentFile()); }
    // A file in the store's format with the given data part.
    void WriteConfigFile(const std::string& data,
                         const std::string& spec = "<spec version=\"1\" encrypted=\"False\">x</spec>") {
        // Wraps the given `data` part in the root element after a `spec` header; tests that need
        // an encrypted header pass their own `spec`.
        WriteText(dir.file("x27350.xml"),
                  "<?xml version=\"1.0\"?><zepconfigurationxml>" + spec + data + "</zepconfigurationxml>");
    }
    TempDir dir;
    FakeClock clock;
    ZEPLoggerTXT log;
    ZEPConfiguration config;
};
}  // namespace

TEST_F(Config, KeysAreDefinedOnceAndReadCaseInsensitively) {
    // The key carries a trailing blank and the value 5, but the key already exists, so its value
    // stays "0". Redefining a key does not overwrite it.
    config.DefineTree("options\\log_verbosity ", "5");
    EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "0");
    EXPECT_EQ(config.item("Options\\Log_Verbosity"), "0");
    // `item` lookups ignore case, but `ItemExists` only matches the upper-case spelling.
    EXPECT_FALSE(config.ItemExists("Options\\Log_Verbosity"));
    EXPECT_TRUE(config.ItemExists("OPTIONS\\LOG_VERBOSITY"));
    try {
        config.setItem("Options\\Nope", "1");
        FAIL();
    } catch (const ZepError& e) {
        // The error for an undefined key is number 10781, and its description names the key
        // upper-cased.
        EXPECT_EQ(e.number(), 10781);
        EXPECT_EQ(e.description(), "Key does not exist in TreeHash (KB10781): OPTIONS\\NOPE");
    }
    // The failed `setItem` above left no change recorded; only the successful set below marks one.
    EXPECT_FALSE(config.ChangeWasMade());
    config.setItem("options\\log_verbosity", "3");
    EXPECT_TRUE(config.ChangeWasMade());
}

// `Generation` is a counter for the store's contents. It does not move on reads or on a redundant
// `DefineTree`, and it increases on a set, on a new key and on a successful `ReadConfig`.
TEST_F(Config, GenerationCountsEveryChange) {
    const auto g0 = config.Generation();
    EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "0");
    EXPECT_EQ(config.item("options\\log_verbosity"), "0");
    EXPECT_EQ(config.Generation(), g0);  // reading changes nothing
    config.setItem("options\\log_verbosity", "3");
    const auto g1 = config.Generation();
    EXPECT_GT(g1, g0);
    config.DefineTree("OPTIONS\\LOG_VERBOSITY", "5");  // already defined: no change
    EXPECT_EQ(config.Generation(), g1);
    config.DefineTree("X\\NEW_KEY", "5");
    const auto g2 = config.Generation();
    EXPECT_GT(g2, g1);
    WriteConfigFile("<data><OPTIONS><KEEP_LOGS_FOR>99</KEEP_LOGS_FOR></OPTIONS></data>");
    ASSERT_TRUE(config.ReadConfig());
    EXPECT_GT(config.Generation(), g2);
}

// With the fake clock at 10:15:00, the last-run default is that day at midnight, the fix start
// date is the clock's own time, and the fix end date is exactly one day later.
TEST_F(Config, ComputedDateDefaults) {
    EXPECT_EQ(config.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "02-29-2024 00:00:00");
    EXPECT_EQ(config.item("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"), "02-29-2024 10:15:00");
    EXPECT_EQ(config.item("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"), "03-01-2024 10:15:00");
    EXPECT_EQ(config.item("OPTIONS\\INSTANCE_SERVICE_NAME"), "Korvan_Velm_X27350_Interface");
}

TEST_F(Config, MissingFileBecomesDefaultFileWithEveryKey) {
    // A missing file is not a failure. `ReadConfig` returns true, writes a default file holding
    // every defined key, and logs three CRLF-terminated lines saying so.
    ASSERT_TRUE(config.ReadConfig());
    const std::string text = LogText();
    EXPECT_NE(text.find("Configuration file does not exist at " + dir.file("x27350.xml") + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("Attempting to create a default configuration file...\r\n"), std::string::npos);
    EXPECT_NE(text.find("Default configuration file successfully created.\r\n"), std::string::npos);

    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file("x27350.xml")));
    XmlNode root = doc.root();
    EXPECT_EQ(root.tag(), "zepconfigurationxml");
    EXPECT_EQ(root.firstChild("spec").attribute("version"), std::optional<std::string>("1"));
    EXPECT_EQ(root.firstChild("spec").attribute("encrypted"), std::optional<std::string>("False"));
    // An address of the maker's site: a host, then exactly the article's path and query.
    const std::string address = root.firstChild("spec").text();
    ASSERT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_EQ(address.substr(address.find('/', 8)), "/kb/article?id=10770") << address;
    XmlNode data = root.firstChild("data");
    EXPECT_EQ(data.firstChild("X27350").firstChild("DATA").firstChild("TAG_COL").text(), "2");
    EXPECT_EQ(
        data.firstChild("OPTIONS").firstChild("AUTOMATED_IMPORT").firstChild("SCHEDULE").firstChild("DAILY").text(),
        "YES");
    // Every key has its element.
    int keys = 0;
    // Walks each key's backslash-separated parts down from `data`. For example,
    // X27350\DATA\TAG_COL visits X27350, then DATA, then TAG_COL. On the last part `pos` is npos,
    // so `substr` takes the rest of the key.
    config.forEachItem([&](const std::string& key, const std::string&) {
        ++keys;
        XmlNode cur = data;
        size_t start = 0;
        for (;;) {
            const size_t pos = key.find('\\', start);
            cur = cur.firstChild(key.substr(start, pos == std::string::npos ? pos : pos - start));
            // An `ASSERT` inside the lambda only returns from the lambda, so a missing element
            // still lets the count below run.
            ASSERT_TRUE(cur.valid()) << key;
            if (pos == std::string::npos) break;
            start = pos + 1;
        }
    });
    // `DefineAllKeys` defines 100 keys, and each one must appear in the default file.
    EXPECT_EQ(keys, 100);
}

TEST_F(Config, FileValuesOverrideDefaultsOnlyWhereElementsExist) {
    // The file holds an empty LOG_VERBOSITY element, a date, a lower-case `options` branch, a
    // value under X27350 and an element that matches no key.
    WriteConfigFile(
        "<data><OPTIONS><LOG_VERBOSITY/><AUTOMATED_IMPORT><DEFAULT_LAST_RUN>01-02-2023 00:00:00</DEFAULT_LAST_RUN>"
        "</AUTOMATED_IMPORT></OPTIONS><options><KEEP_LOGS_FOR>99</KEEP_LOGS_FOR></options>"
        "<X27350><FILES_MISSING_PERCENT>17</FILES_MISSING_PERCENT><UNKNOWN>1</UNKNOWN></X27350></data>");
    // Set before reading to show that a file element only replaces a value when its upper-case
    // element name matches.
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "45");
    ASSERT_TRUE(config.ReadConfig());
    // `ReadConfig` clears the change flag that the `setItem` above raised.
    EXPECT_FALSE(config.ChangeWasMade());
    EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "");  // empty element: empty value
    EXPECT_EQ(config.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "01-02-2023 00:00:00");
    // Element names are matched case-sensitively, so the lower-case branch is ignored and the
    // value set before reading stands.
    EXPECT_EQ(config.item("OPTIONS\\KEEP_LOGS_FOR"), "45");  // lower-case element names do not match
    EXPECT_EQ(config.item("CSV\\CSV_EXP_PLANT_ID"), "");     // missing element: default

    // A save writes the missing elements and keeps unread keys.
    config.setItem("CSV\\CSV_EXP_PLANT_ID", "P-7");
    // The save writes elements for keys the file lacked and keeps values that were only read from
    // the file, such as the 17 below.
    ASSERT_TRUE(config.SaveConfig());
    ZEPConfiguration again;
    again.path(dir.file("x27350.xml"));
    DefineAllKeys(again, clock.Now());
    ASSERT_TRUE(again.ReadConfig());
    EXPECT_EQ(again.item("CSV\\CSV_EXP_PLANT_ID"), "P-7");
    EXPECT_EQ(again.item("X27350\\FILES_MISSING_PERCENT"), "17");
    // This key never appeared in the file, so the rewritten file carries its default.
    EXPECT_EQ(again.item("KORVANVELM\\STOREONSTOPDATE"), "NO");
    EXPECT_EQ(again.item("OPTIONS\\LOG_VERBOSITY"), "");
}

// Each malformed file makes `ReadConfig` return false and leaves its own line in the log. A parse
// failure also logs a second line from the loader, which is checked once after the loop.
TEST_F(Config, InvalidFilesFailWithTheirLogLines) {
    struct Case {
        const char* name;
        std::string content;
        const char* line;
    } cases[] = {
        {"not xml", "this is not xml <", "LoadXML() failed in ZEPConfiguration.ReadConfig()."},
        {"wrong root", "<other><spec version=\"1\"/><data/></other>", "ValidateXMLFormat failed"},
        {"two data", "<zepconfigurationxml><spec version=\"1\"/><data/><data/></zepconfigurationxml>",
         "ValidateXMLFormat failed"},
        {"no spec", "<zepconfigurationxml><data/></zepconfigurationxml>", "ValidateXMLFormat failed"},
        {"version 2", "<zepconfigurationxml><spec version=\"2\"/><data/></zepconfigurationxml>",
         "ValidateXMLFormat failed"},
    };
    // The same instance reads every case in turn, so a failed read must not stop later reads from
    // reporting their own error.
    for (const auto& c : cases) {
        WriteText(dir.file("x27350.xml"), c.content);
        EXPECT_FALSE(config.ReadConfig()) << c.name;
        EXPECT_NE(LogText().find(c.line), std::string::npos) << c.name;
    }
    EXPECT_NE(LogText().find("DocumentRoot.LoadXmlFile returned 0 in ZEPConfiguration.LoadXML()"), std::string::npos);
}

// An encrypted save must hide the values in the raw file and round-trip characters that are
// special in XML.
TEST_F(Config, EncryptedSaveReadsBack) {
    config.setItem("CSV\\CSV_EXP_USER", "operator@plant");
    config.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "s3cret<&>");
    // With encryption on, `data` holds one encrypted text rather than child elements, and `spec`
    // is marked encrypted="True".
    config.EncryptData(true);
    ASSERT_TRUE(config.SaveConfig());
    // A successful save clears the change flag.
    EXPECT_FALSE(config.ChangeWasMade());

    const std::string raw = ReadText(dir.file("x27350.xml"));
    EXPECT_EQ(raw.find("operator@plant"), std::string::npos);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file("x27350.xml")));
    EXPECT_EQ(doc.root().firstChild("spec").attribute("encrypted"), std::optional<std::string>("True"));
    EXPECT_FALSE(doc.root().firstChild("data").hasElementChildren());

    ZEPConfiguration again;
    again.path(dir.file("x27350.xml"));
    DefineAllKeys(again, clock.Now());
    ASSERT_TRUE(again.ReadConfig());
    EXPECT_EQ(again.item("CSV\\CSV_EXP_USER"), "operator@plant");
    EXPECT_EQ(again.item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"), "s3cret<&>");
}

TEST_F(Config, UndecryptableFileKeepsDefaultsAndIsNotOverwritten) {
    // Marked encrypted, but the data part cannot be decrypted.
    WriteConfigFile("<data>AAAAbroken</data>", "<spec version=\"1\" encrypted=\"True\">x</spec>");
    const std::string before = ReadText(dir.file("x27350.xml"));
    // Failing to decrypt still counts as a successful read. The defaults stay in place
    // (KEEP_LOGS_FOR 30) and the failure is logged.
    ASSERT_TRUE(config.ReadConfig());
    EXPECT_NE(LogText().find("Failed to decrypt XML data in ZEPConfiguration.ValidateXMLformat()"), std::string::npos);
    EXPECT_EQ(config.item("OPTIONS\\KEEP_LOGS_FOR"), "30");
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "40");
    // After such a read, `SaveConfig` refuses to write, so the unreadable file is left byte for
    // byte as it was.
    EXPECT_FALSE(config.SaveConfig());
    EXPECT_EQ(ReadText(dir.file("x27350.xml")), before);
}

TEST_F(Config, FailedSaveLeavesOldFileWhole) {
    ASSERT_TRUE(config.ReadConfig());
    const std::string before = ReadText(dir.file("x27350.xml"));
    // A path into a folder that does not exist makes the write fail.
    config.path(dir.file("no-such-folder/x27350.xml"));
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "40");
    EXPECT_FALSE(config.SaveConfig());
    // The change flag is cleared even though this save failed.
    EXPECT_FALSE(config.ChangeWasMade());  // cleared whether or not the save succeeded
    EXPECT_NE(LogText().find("XMLTree.SaveXML returned 0 in ZEPConfiguration.SaveXML()"), std::string::npos);
    EXPECT_EQ(ReadText(dir.file("x27350.xml")), before);
    // No temporary files are left beside the configuration.
    int files = 0;
    // The logger writes into the `log` subfolder, which is not a regular file, so the count of 1
    // is the configuration alone: no temporary copy is left beside it.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Two programs that read the same file and each change a key: whichever saves
// last keeps the other's change, and a key neither changed keeps the file's
// value (here one set by a third writer after both had read).
TEST_F(Config, SavesMergeOntoTheFileAsItIsOnDisk) {
    // Three instances read the same file before any of them saves.
    ASSERT_TRUE(config.ReadConfig());
    ZEPConfiguration other;
    other.path(dir.file("x27350.xml"));
    DefineAllKeys(other, clock.Now());
    ASSERT_TRUE(other.ReadConfig());
    ZEPConfiguration third;
    third.path(dir.file("x27350.xml"));
    DefineAllKeys(third, clock.Now());
    ASSERT_TRUE(third.ReadConfig());

    // `third` and `other` each save a different key. Each save merges onto the file as it is on
    // disk at that moment.
    third.setItem("OPTIONS\\LOG_VERBOSITY", "7");
    ASSERT_TRUE(third.SaveConfig());
    other.setItem("OPTIONS\\KEEP_LOGS_FOR", "40");
    ASSERT_TRUE(other.SaveConfig());
    // Written back unchanged (as start-up does with settings it repairs): not a change of this program's.
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "30");
    // KEEP_LOGS_FOR was just set to 30, the value this instance had read, so it is not counted as
    // a change and the 40 on disk survives. This date, however, differs from what was read, so it
    // is written.
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03/07/2024 00:00:00");
    ASSERT_TRUE(config.SaveConfig());

    ZEPConfiguration check;
    check.path(dir.file("x27350.xml"));
    DefineAllKeys(check, clock.Now());
    ASSERT_TRUE(check.ReadConfig());
    EXPECT_EQ(check.item("OPTIONS\\LOG_VERBOSITY"), "7");
    EXPECT_EQ(check.item("OPTIONS\\KEEP_LOGS_FOR"), "40");
    // The merged file holds all three writers' changes.
    EXPECT_EQ(check.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "03/07/2024 00:00:00");
    // The saving program now sees the others' values too.
    EXPECT_EQ(config.item("OPTIONS\\KEEP_LOGS_FOR"), "40");
}

TEST_F(Config, EncryptedFilesMergeToo) {
    // Encryption is switched on before the first read, so the default file is created encrypted.
    config.EncryptData(true);
    ASSERT_TRUE(config.ReadConfig());
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "50");
    ASSERT_TRUE(config.SaveConfig());
    ZEPConfiguration other;
    other.path(dir.file("x27350.xml"));
    other.EncryptData(true);
    DefineAllKeys(other, clock.Now());
    ASSERT_TRUE(other.ReadConfig());
    other.setItem("OPTIONS\\LOG_VERBOSITY", "4");
    ASSERT_TRUE(other.SaveConfig());
    config.setItem("CSV\\CSV_OUT_FILENAME", "x.csv");
    ASSERT_TRUE(config.SaveConfig());
    // The save first merged the file as `other` had left it, so `other`'s value 4 is now visible
    // here too.
    EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "4");
    EXPECT_EQ(ReadText(dir.file("x27350.xml")).find("x.csv"), std::string::npos) << "stored encrypted";
}

// A leftover file named like a temporary save copy (suffix Ab12Cd) is removed and logged on read.
// A similarly named file with the suffix "keep" stays.
TEST_F(Config, NewFileIsSharedWithTheGroupOnlyAndStaleTemporaryCopiesAreRemoved) {
    WriteText(dir.file(".x27350.xml.Ab12Cd"), "half a save");
    WriteText(dir.file(".x27350.xml.keep"), "not a temporary copy");
    ASSERT_TRUE(config.ReadConfig());
    EXPECT_FALSE(std::filesystem::exists(dir.file(".x27350.xml.Ab12Cd")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".x27350.xml.keep")));
    EXPECT_NE(LogText().find("Removed .x27350.xml.Ab12Cd, the temporary copy of an unfinished configuration save."),
              std::string::npos);
    using std::filesystem::perms;
    // Masks the status down to the permission bits so that only the rwx bits are compared.
    const auto mode = [&] { return std::filesystem::status(dir.file("x27350.xml")).permissions() & perms::all; };
    // Whatever the umask: the operators' group reads and changes it, others never see it.
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
    // A mode chosen by the administrator is kept by later saves.
    std::filesystem::permissions(dir.file("x27350.xml"), perms::owner_read | perms::owner_write);
    config.setItem("OPTIONS\\KEEP_LOGS_FOR", "41");
    ASSERT_TRUE(config.SaveConfig());
    // A save after the administrator changed the mode keeps that mode instead of restoring the one
    // used at creation.
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write);
}

// The dump masks password keys as eight asterisks, so no part of the secret value reaches the log,
// while other keys print as `KEY : value` with CRLF endings.
TEST_F(Config, DumpMasksPasswords) {
    config.setItem("CSV\\CSV_EXP_PWD", "|~abSECRETxyz");
    config.dumpConfiguration();
    const std::string text = LogText();
    EXPECT_NE(text.find("Configuration Settings :"), std::string::npos);
    EXPECT_NE(text.find("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD : ********\r\n"), std::string::npos);
    EXPECT_NE(text.find("CSV\\CSV_EXP_PWD : ********\r\n"), std::string::npos);
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    EXPECT_NE(text.find("X27350\\DATA\\TAG_COL : 2\r\n"), std::string::npos);

    // At verbosity 1 the dump writes nothing, which the unchanged file size shows.
    log.Verbosity(1);
    const size_t size = LogText().size();
    config.dumpConfiguration();
    EXPECT_EQ(LogText().size(), size);
}

// Any value reads back exactly as it was saved, and the file stays XML that
// strict parsers and other tools read.
TEST_F(Config, AwkwardValuesReadBackExactlyFromAStrictFile) {
    // The bytes 0x80 to 0xFF, none of which forms valid UTF-8 on its own.
    std::string highBytes;  // none of them UTF-8 on its own
    for (int c = 0x80; c <= 0xFF; ++c) highBytes += static_cast<char>(c);
    std::string controls;
    // Bytes 1 to 0x1F. NUL is tested separately with an explicit length.
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    const std::pair<const char*, std::string> values[] = {
        {"blanks only", "   "},
        {"a tab only", "\t"},
        {"LF only", "\n"},
        {"blanks around", "  a b  "},
        {"CR", "a\rb"},
        {"CR LF", "line 1\r\nline 2\r\n"},
        {"CR at the end", "x\r"},
        {"tab inside", "a\tb"},
        {"control characters", controls},
        {"bytes 0x80 to 0xFF", highBytes},
        {"a lone continuation byte", "pass\x80word"},
        {"an overlong form", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"},
        {"NUL inside", std::string("a\0b", 3)},
        {"DEL", "a\x7F"},
        {"UTF-8 text",
         "Gr\xC3\xBC\xC3\x9F"
         "e, \xE6\x97\xA5\xE6\x9C\xAC, \xF0\x9D\x84\x9E"},
        {"markup characters", "<&>\"' ]]> &amp;"},
    };
    // Each value is saved by the same instance in plain and in encrypted form, and every saved
    // file must pass `StrictXmlProblem` before a fresh instance reads it back.
    for (const bool encrypted : {false, true}) {
        for (const auto& [name, value] : values) {
            config.EncryptData(encrypted);
            config.setItem("CSV\\CSV_EXP_USER", value);
            // A second key with an appended "*" shows that values under other branches encode
            // independently.
            config.setItem("X27350\\SOURCE_FILE_MASK", value + "*");
            ASSERT_TRUE(config.SaveConfig()) << name;
            const std::string xml = ReadText(dir.file("x27350.xml"));
            EXPECT_EQ(StrictXmlProblem(xml, dir.file("x27350.xml")), std::nullopt) << name;

            ZEPConfiguration again;
            again.path(dir.file("x27350.xml"));
            DefineAllKeys(again, clock.Now());
            ASSERT_TRUE(again.ReadConfig()) << name;
            EXPECT_EQ(again.item("CSV\\CSV_EXP_USER"), value) << name << (encrypted ? ", encrypted" : "");
            EXPECT_EQ(again.item("X27350\\SOURCE_FILE_MASK"), value + "*") << name;
            // TAG_COL sits under X27350\DATA, so the encoding of a sibling branch must not disturb
            // it.
            EXPECT_EQ(again.item("X27350\\DATA\\TAG_COL"), "2") << name;
            // X27350\DATA is both a key and a parent element. Whitespace between its children must
            // not be read as its value.
            EXPECT_EQ(again.item("X27350\\DATA"), "") << name << ": the layout between elements is no value";
        }
    }
}

// Plain values are written as they always were, and a file written before
// values could be encoded (raw control characters, bytes that are not
// UTF-8) still reads; its next save is strict XML.
TEST_F(Config, PlainValuesKeepTheirFormAndOlderFilesStillRead) {
    // An older file: a numeric character reference for byte 1, raw bytes 0x80 and 0x05 that are
    // not UTF-8, and a blank-only value.
    WriteConfigFile(
        "<data><CSV><CSV_EXP_USER>a&#01;b</CSV_EXP_USER><CSV_EXP_PWD>|~\x80\x05xyz</CSV_EXP_PWD>"
        "<CSV_OUT_PATH>  </CSV_OUT_PATH></CSV></data>");
    ASSERT_TRUE(config.ReadConfig());
    // The character reference reads back as the single byte 0x01.
    EXPECT_EQ(config.item("CSV\\CSV_EXP_USER"),
              "a\x01"
              "b");
    EXPECT_EQ(config.item("CSV\\CSV_EXP_PWD"), "|~\x80\x05xyz");
    EXPECT_EQ(config.item("CSV\\CSV_OUT_PATH"), "  ");

    config.setItem("CSV\\CSV_EXP_PLANT", "Plant 7 & Co");
    ASSERT_TRUE(config.SaveConfig());
    const std::string xml = ReadText(dir.file("x27350.xml"));
    // After a save the file is strict XML. Plain values stay as escaped text, and a value that
    // cannot be plain text gets an encoding="base64" attribute.
    EXPECT_EQ(StrictXmlProblem(xml, dir.file("x27350.xml")), std::nullopt);
    EXPECT_NE(xml.find("<CSV_EXP_PLANT>Plant 7 &amp; Co</CSV_EXP_PLANT>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<CSV_OUT_PATH>  </CSV_OUT_PATH>"), std::string::npos);
    EXPECT_NE(xml.find("<TAG_COL>2</TAG_COL>"), std::string::npos);
    EXPECT_NE(xml.find("<CSV_EXP_USER encoding=\"base64\">"), std::string::npos);
    ZEPConfiguration again;
    again.path(dir.file("x27350.xml"));
    DefineAllKeys(again, clock.Now());
    ASSERT_TRUE(again.ReadConfig());
    // The raw non-UTF-8 bytes read in from the old file survive the rewrite unchanged.
    EXPECT_EQ(again.item("CSV\\CSV_EXP_PWD"), "|~\x80\x05xyz");

    // A value that is plain again loses its mark.
    again.setItem("CSV\\CSV_EXP_USER", "ops");
    // Once the value is plain again, the save writes it without the encoding attribute.
    ASSERT_TRUE(again.SaveConfig());
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<CSV_EXP_USER>ops</CSV_EXP_USER>"), std::string::npos);
}
