/*
 * Drives `RunStartup` in a temporary folder under a fake clock and checks what startup leaves
 * behind. That covers the configuration file it creates or reads, the log file's name and header,
 * the service-mode handle file, and the settings it repairs. `Start` builds the startup context
 * from the folder, the "x27350" program name and a command line, and `WriteConfig` must run before
 * it for a test to start from its own settings. The file also exercises the helpers startup
 * shares: the command-line test, the repair functions, SQL date literals, `RoundTo`, audit user,
 * activity logging, protected save and the activity list's bound.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ActivityList.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "support/TestSupport.h"
#include "targetdb/SqlDateLiteral.h"

namespace {
// Only an exact whole-line match counts.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test gets its own folder and clock, and `pw` is built on that clock, so log file names come
// from the fake time.
struct Startup : ::testing::Test {
    Startup() : pw(clock) {}
    bool Start(const std::string& commandLine = "") {
        StartupContext ctx{dir.path(), "x27350", commandLine, ""};
        return RunStartup(pw, ctx);
    }
    // The settings are wrapped in a version-1, unencrypted envelope; a version-2 envelope fails
    // validation, as the unreadable-configuration test shows.
    void WriteConfig(const std::string& data) {
        WriteText(dir.file("x27350.xml"), "<zepconfigurationxml><spec version=\"1\" encrypted=\"False\"/><data>" +
                                              data + "</data></zepconfigurationxml>");
    }
    std::vector<std::string> Log() const { return LogLines(pw.gLog.CurrentFile()); }

    TempDir dir;
    FakeClock clock;
    ProcessWide pw;
};
}  // namespace

// Service mode needs the command line to be that single word, in any case; extra words or an empty
// line mean interactive.
TEST(CommandLine, OnlyTheWholeWordSelectsService) {
    EXPECT_TRUE(IsServiceCommandLine("NTSERVICE"));
    EXPECT_TRUE(IsServiceCommandLine("ntservice"));
    EXPECT_FALSE(IsServiceCommandLine("NTSERVICE X"));
    EXPECT_FALSE(IsServiceCommandLine(""));
}

// One text feeds all three repairs. Verbosity is held to 0..9, with non-numbers giving 0; "2.6"
// gives 3 and "2.5" gives 2. Retention is held to 7..1000 days, with non-numbers and empty text
// giving 30. The log size is held to 1..1000000 megabytes, with non-numbers giving 100.
TEST(Repairs, VerbosityAndRetention) {
    struct Case {
        const char* text;
        int verbosity;
        int keep;
        std::uint64_t logMegabytes;
    } cases[] = {
        {"abc", 0, 30, 100},
        {"-3", 0, 7, 1},
        {"12", 9, 12, 12},
        {"2.6", 3, 7, 3},
        {"2.5", 2, 7, 2},
        {"", 0, 30, 100},
        {"3", 3, 7, 3},
        {"5000", 9, 1000, 5000},
        {"45", 9, 45, 45},
        {"100000", 9, 1000, 100000},
        {"9999999", 9, 1000, 1000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RepairVerbosity(c.text), c.verbosity) << c.text;
        EXPECT_EQ(RepairKeepLogsFor(c.text), c.keep) << c.text;
        // The repair returns bytes, so the megabyte figure is shifted by 20: 100 becomes
        // 104857600.
        EXPECT_EQ(RepairLogMaxBytes(c.text), c.logMegabytes << 20) << c.text;
    }
}

// With no configuration present, startup creates a default file and names the log from the clock's
// time and "interactive". At the default verbosity of 0 the header is exactly ten lines, and no
// handle file is written.
TEST_F(Startup, FreshFolderGetsDefaultFileAndHeader) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(pw.gNTServiceMode);
    EXPECT_TRUE(std::filesystem::exists(dir.file("x27350.xml")));
    EXPECT_EQ(pw.gLog.CurrentFile(), dir.file("log/03_01_2024__10_15_00_interactive.log"));
    const auto lines = Log();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV");
    EXPECT_EQ(lines[1], "Korvan_Velm_X27350_Interface version 8.0.3 (Build I20220502)");
    EXPECT_EQ(lines[2], "Build Numbers : I20220502 (Application)  66 (Type) 149 (Platform)");
    EXPECT_EQ(lines[3], "ID: 27350");
    EXPECT_EQ(lines[4], "Running on " + pw.gNetInfo.AllTextDump());
    EXPECT_EQ(lines[5], "Configuration file does not exist at " + dir.file("x27350.xml"));
    EXPECT_EQ(lines[6], "Attempting to create a default configuration file...");
    EXPECT_EQ(lines[7], "Default configuration file successfully created.");
    EXPECT_EQ(lines[8], "[Log Verbosity is set to 0, Log Date is 03/01/2024]");
    EXPECT_EQ(lines[9], "Logs in '" + dir.file("log") + "' will be removed after they are older than 30 days.");
    // Verbosity 0: no environment lines, no dump.
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x27350.log_handle")));
}

// Verbosity 2 from the file adds the environment lines and a dump of every setting. The handle
// file holds the current log's path followed by CRLF.
TEST_F(Startup, ServiceModeWritesHandleFileAndEnvironmentAtVerbosityTwo) {
    WriteConfig("<OPTIONS><LOG_VERBOSITY>2</LOG_VERBOSITY></OPTIONS>");
    ASSERT_TRUE(Start("ntservice"));
    EXPECT_TRUE(pw.gNTServiceMode);
    EXPECT_TRUE(pw.gMsgBoxHandler.SilentOperation());
    EXPECT_EQ(pw.gLog.CurrentFile(), dir.file("log/03_01_2024__10_15_00_ntservice.log"));
    EXPECT_EQ(ReadText(dir.file("x27350.log_handle")), pw.gLog.CurrentFile() + "\r\n");
    const auto lines = Log();
    EXPECT_TRUE(Contains(lines, "PATH=" + dir.path()));
    EXPECT_TRUE(Contains(lines, "EXENAME=x27350"));
    EXPECT_TRUE(Contains(lines, "COMMAND=ntservice"));
    EXPECT_TRUE(Contains(lines, "HINSTANCE=0"));
    EXPECT_TRUE(Contains(lines, "HELPFILE=:/help"));
    EXPECT_TRUE(Contains(lines, "Configuration Settings :"));
    EXPECT_TRUE(Contains(lines, "OPTIONS\\LOG_VERBOSITY : 2"));
}

// Repaired values are written back into the configuration: "abc" becomes 0 and "5000" becomes
// 1000. The CSV flags turn on only for "YES" as written here, so "yes" leaves output off, while
// the encryption flag accepts "yes".
TEST_F(Startup, RepairsAndFlagsFromFile) {
    WriteConfig(
        "<OPTIONS><LOG_VERBOSITY>abc</LOG_VERBOSITY><KEEP_LOGS_FOR>5000</KEEP_LOGS_FOR>"
        "<ENCRYPT_PROTECT_CONFIG>yes</ENCRYPT_PROTECT_CONFIG></OPTIONS>"
        "<CSV><CSV_OUTPUT>yes</CSV_OUTPUT><CSV_INPUT>YES</CSV_INPUT><CSV_OUT_PATH>/out</CSV_OUT_PATH>"
        "<CSV_IN_PATH>/in/</CSV_IN_PATH></CSV>");
    ASSERT_TRUE(Start());
    EXPECT_EQ(pw.gConfiguration.item("OPTIONS\\LOG_VERBOSITY"), "0");
    EXPECT_EQ(pw.gConfiguration.item("OPTIONS\\KEEP_LOGS_FOR"), "1000");
    EXPECT_TRUE(pw.gConfiguration.EncryptData());
    EXPECT_FALSE(pw.gCsvOutput);
    EXPECT_TRUE(pw.gCsvInput);
    // Folders are prefixes of file names: the missing separator is supplied, a present one kept.
    EXPECT_EQ(pw.gCsvOutPath, "/out/");
    EXPECT_EQ(pw.gCsvInPath, "/in/");
    // Old files are archived in the program folder unless configured otherwise, never in the root.
    EXPECT_EQ(pw.gConfiguration.item("X27350\\ARCHIVE_DATA_PATH"), dir.path() + "/archive/");
    EXPECT_EQ(pw.gConfiguration.item("X27350\\DATA\\DATE_ORDER"), "MDY");
}

// A version-2 envelope fails validation, so `Start` returns false. In service mode the message box
// is silent, so its prompt, title and buttons appear only as log lines.
TEST_F(Startup, UnreadableConfigurationEndsWithSilentBoxInService) {
    WriteText(dir.file("x27350.xml"), "<zepconfigurationxml><spec version=\"2\"/><data/></zepconfigurationxml>");
    EXPECT_FALSE(Start("NTSERVICE"));
    const auto lines = Log();
    EXPECT_TRUE(Contains(lines, "ValidateXMLFormat failed in ZEPConfiguration.ReadConfig()."));
    EXPECT_TRUE(Contains(lines, "PROMPT= Unable to read configuration at " + dir.file("x27350.xml")));
    EXPECT_TRUE(Contains(lines, "TITLE= Unable to start Korvan_Velm_X27350_Interface"));
    EXPECT_TRUE(Contains(lines, "BUTTONS= 48"));
}

// The literal's form depends on the first argument: 2 gives a quoted ISO timestamp, 1 gives
// `TO_DATE` with a 12-hour time, and 3 gives an empty string. Halves round away from zero in both
// signs, and a negative digit count rounds to tens, so -0.4 becomes 0.
TEST(SharedUtilities, SqlDateLiteralAndRoundTo) {
    const DateTime t = DateTime::fromParts(2024, 3, 8, 14, 5, 9);
    EXPECT_EQ(SqlDateLiteral(2, t), "'2024-03-08 14:05:09'");
    EXPECT_EQ(SqlDateLiteral(1, t), "TO_DATE('08-Mar-2024 02:05:09 PM','dd-Mon-yyyy HH:MI:SS AM')");
    EXPECT_EQ(SqlDateLiteral(3, t), "");
    EXPECT_EQ(RoundTo(2.345, 2), 2.35);
    EXPECT_EQ(RoundTo(-2.345, 2), -2.35);
    EXPECT_EQ(RoundTo(1234.5, 0), 1235);
    EXPECT_EQ(RoundTo(0.3, 0), 0);  // rounds to zero instead of coming back unrounded
    EXPECT_EQ(RoundTo(-0.4, -1), 0);
}

// The audit name is "VIA_" plus the upper-cased program name until a last audit user is set. An
// activity above the log verbosity reaches neither the sink nor the log, and in service mode an
// activity goes only to the log.
TEST_F(Startup, AuditUserAndActivity) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(AuditUserName(pw), "VIA_X27350");
    pw.gLastAuditUser = "JSMITH";
    EXPECT_EQ(AuditUserName(pw), "JSMITH");

    struct Sink : IActivitySink {
        void AddActivity(const std::string& text, int) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } sink;
    pw.activitySink = &sink;
    pw.gLog.Verbosity(1);
    LogActivity(pw, "shown", 1);
    LogActivity(pw, "too detailed", 2);
    pw.gNTServiceMode = true;
    LogActivity(pw, "service: log only", 0);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"shown"});
    const auto lines = Log();
    EXPECT_TRUE(Contains(lines, "shown"));
    EXPECT_FALSE(Contains(lines, "too detailed"));
    EXPECT_TRUE(Contains(lines, "service: log only"));
}

// The password is asked only when a change is pending and the program is not a service. A wrong
// answer saves nothing and leaves the change pending, while the right one writes the file and logs
// where it went.
TEST_F(Startup, ProtectedSave) {
    ASSERT_TRUE(Start());
    struct Asker : IConfigPasswordAsker {
        bool AskForConfigPassword(const std::string& stored) override {
            ++asked;
            return answer == stored;
        }
        std::string answer;
        int asked = 0;
    } asker;
    pw.passwordAsker = &asker;
    pw.gConfiguration.ChangeWasMade(false);
    pw.gConfiguration.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG", "YES");
    pw.gConfiguration.ChangeWasMade(false);
    EXPECT_FALSE(SaveConfiguration(pw));  // nothing changed: nothing asked, nothing written
    EXPECT_EQ(asker.asked, 0);

    pw.gConfiguration.setItem("OPTIONS\\KEEP_LOGS_FOR", "60");
    asker.answer = "wrong";
    EXPECT_FALSE(SaveConfiguration(pw));
    EXPECT_TRUE(pw.gConfiguration.ChangeWasMade());  // the change stays in memory
    asker.answer = "60482";
    EXPECT_TRUE(SaveConfiguration(pw));
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<KEEP_LOGS_FOR>60</KEEP_LOGS_FOR>"), std::string::npos);
    EXPECT_TRUE(Contains(Log(), "Configuration saved to " + dir.file("x27350.xml")));

    // Service mode never waits for an answer: it saves and says so.
    pw.gNTServiceMode = true;
    pw.gConfiguration.setItem("OPTIONS\\KEEP_LOGS_FOR", "61");
    asker.asked = 0;
    EXPECT_TRUE(SaveConfiguration(pw));
    EXPECT_EQ(asker.asked, 0);
    EXPECT_TRUE(Contains(Log(),
                         "The protected configuration was saved unattended, without asking for the "
                         "configuration password."));
}

// Reaching the bound does not drop the oldest line: the add after the 20000th empties the list,
// that line included, and counting starts again from the next add.
TEST(ActivityListBound, NeverMoreThanTwentyThousandLines) {
    ActivityList list;
    for (int i = 0; i < 20000; ++i) list.Add("line");
    EXPECT_EQ(list.Lines().size(), 20000u);
    list.Add("line 20001");
    EXPECT_TRUE(list.Lines().empty());
    list.Add("next");
    EXPECT_EQ(list.Lines().size(), 1u);
}
