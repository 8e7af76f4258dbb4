/*
 * Drives the x27350-cli executable as a separate process on a temporary program folder, and checks
 * what its config, protect and cloud commands print, return and leave in x27350.xml. Most tests
 * call the fixture's Run, which puts --home and the fixture's folder before the arguments, so
 * every run in a test shares one configuration file. RunOnTerminal instead gives the program a
 * pseudo-terminal, so that its hidden password prompts can be answered. Tests run commands one
 * after another and compare the saved file's text before and after, which shows that a refused
 * command wrote nothing. A few tests also build or load the configuration in-process through
 * DefineAllKeys, SettingsReader and RunStartup, to check how the program reads what the command
 * saved.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "app/CliRunner.h"
#include "base/TextForms.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "foundation/SettingsTable.h"
#include "foundation/ZEPConfiguration.h"
#include "orchestration/ProgramEntryPoint.h"
#include "support/StrictXml.h"
#include "support/TestSupport.h"

namespace {
// Runs x27350-cli on a terminal of its own and types each answer once its
// prompt ("... password: ") has shown. `out` is what the terminal showed
// (standard output and error both); exit code -1 when it could not run.
CliResult RunOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers) {
    // The result starts as the failure value, so a forkpty error returns it with nothing in out.
    CliResult result;
    int master = -1;
    // Flushed before forking, so the child starts with empty copies of the stdio buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    // forkpty gives the child the terminal as its standard input, output and error. master is the
    // parent's side: everything the child prints is read from it, and the answers are written to
    // it.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return result;
    if (pid == 0) {
        std::string exe = X27350_CLI_PATH;
        // execv takes non-const char*, so the strings are copied into locals whose data() can be
        // passed. argv[0] is the executable path, and the list ends with nullptr.
        std::vector<std::string> copy = args;
        std::vector<char*> argv = {exe.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        // This is reached only when execv fails. _exit skips the test process's exit handlers, and
        // 127 becomes the child's exit code.
        _exit(127);
    }
    // Counts the answers already typed, so each prompt is answered once even though the prompts
    // are counted again over the whole output after every read.
    std::size_t answered = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Thirty seconds without output ends the loop. The child is killed, so waitpid reports a
        // signal and exitCode becomes -1.
        if (::poll(&p, 1, 30000) <= 0) {
            ::kill(pid, SIGKILL);  // waits for an answer it was not given
            break;
        }
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program has ended
        result.out.append(buf, static_cast<std::size_t>(n));
        // Output can arrive split across reads, so prompts are counted in all the text seen so
        // far. Searching from at + 1 counts each 'password: ' once. With two answers and only one
        // prompt shown, only the first answer is typed; the second waits until its prompt appears.
        std::size_t prompts = 0;
        for (auto at = result.out.find("password: "); at != std::string::npos;
             at = result.out.find("password: ", at + 1)) {
            ++prompts;
        }
        for (; answered < answers.size() && answered < prompts; ++answered) {
            const std::string line = answers[answered] + "\n";
            // A failed write stops answering for this read; the loop still goes on reading until
            // the child ends or goes quiet.
            if (::write(master, line.data(), line.size()) < 0) break;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, such as the SIGKILL above, gives -1, the same value as a run that
    // could not start.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Gives each test a fresh temporary program folder. Run puts --home and that folder first, so
// every command in the test works on the same configuration file.
struct CliConfig : ::testing::Test {
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return RunCliProcess(args);
    }
    TempDir home;
};
}  // namespace

TEST_F(CliConfig, ListsEveryKeyWithPasswordsMasked) {
    const CliResult r = Run({"config"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // On a fresh folder, the listing shows the value it holds there, 0 for verbosity.
    EXPECT_NE(r.out.find("OPTIONS\\LOG_VERBOSITY : 0\n"), std::string::npos);
    // Password keys are listed as eight asterisks.
    EXPECT_NE(r.out.find("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD : ********\n"), std::string::npos);
    EXPECT_EQ(r.out.find("60482"), std::string::npos);
    // The listing must end exactly 100 lines, so adding or dropping a listed key changes this
    // count.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 100);
}

TEST_F(CliConfig, SetsAndSavesKnownKeysOnly) {
    // The lower-case options\\log_verbosity sets OPTIONS\\LOG_VERBOSITY, as the listing that
    // follows shows, so keys match in any letter case.
    CliResult r = Run({"config", "options\\log_verbosity=4", "X27350\\SOURCE_DATA_PATH=/data/scada"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"config"});
    EXPECT_NE(r.out.find("OPTIONS\\LOG_VERBOSITY : 4\n"), std::string::npos);
    EXPECT_NE(r.out.find("X27350\\SOURCE_DATA_PATH : /data/scada\n"), std::string::npos);

    // This is the file's text before a mixed command. One unknown key must make the whole command
    // fail, with exit 2, without saving the valid KEEP_LOGS_FOR=50.
    const std::string before = ReadText(home.file("x27350.xml"));
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "OPTIONS\\NO_SUCH_KEY=1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("OPTIONS\\NO_SUCH_KEY"), std::string::npos);
    EXPECT_EQ(ReadText(home.file("x27350.xml")), before);
}

TEST_F(CliConfig, ProtectionIsSwitchedWithItsOwnCommand) {
    const std::string xmlFile = home.file("x27350.xml");
    // A first save gives the unprotected file text that the refused attempts below must leave
    // unchanged.
    ASSERT_EQ(Run({"config", "OPTIONS\\ENCRYPT_PROTECT_CONFIG=YES"}).exitCode, 0);
    const std::string unprotected = ReadText(xmlFile);

    // A new password must be long enough; no terminal and no file: nothing to read it from.
    WriteText(home.file("new"), "abcd\n");
    CliResult r = Run({"protect", "on", "--new-password-file", home.file("new")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Password must be at least 5 characters long."), std::string::npos) << r.err;
    r = Run({"protect", "on"});
    EXPECT_EQ(r.exitCode, 2);
    // The refusal names the option that would have supplied the password.
    EXPECT_NE(r.err.find("--new-password-file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(xmlFile), unprotected);

    // The CR/LF at the end of the line is dropped, so the password is 'Gate 5'. A later file
    // holding 'Gate 5' with a bare newline opens it.
    WriteText(home.file("new"), "Gate 5\r\n");
    r = Run({"protect", "on", "--new-password-file", home.file("new")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Configuration protection is on."), std::string::npos);
    const std::string saved = ReadText(xmlFile);
    // The saved file is marked encrypted, and shows neither the password nor the protection keys'
    // names in plain text.
    EXPECT_NE(saved.find("encrypted=\"True\""), std::string::npos);
    EXPECT_EQ(saved.find("Gate 5"), std::string::npos);
    EXPECT_EQ(saved.find("PASSWORD_PROTECT_CONFIG"), std::string::npos);

    // Every change now needs the password: none, a wrong one, then the right one.
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50"});
    EXPECT_EQ(r.exitCode, 2);
    // The lower-case 'gate 5' is refused, so the password check keeps letter case.
    WriteText(home.file("pw"), "gate 5\n");
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Provided Current Password is invalid"), std::string::npos);
    // A wrong password leaves the file byte for byte as it was.
    EXPECT_EQ(ReadText(xmlFile), saved);
    WriteText(home.file("pw"), "Gate 5\n");
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Reading one key needs no password, even while protection is on.
    EXPECT_EQ(Run({"config", "OPTIONS\\KEEP_LOGS_FOR"}).out, "50\n");
    // The flag set before protection survives the encrypted save.
    EXPECT_EQ(Run({"config", "OPTIONS\\ENCRYPT_PROTECT_CONFIG"}).out, "YES\n");

    // Changing the password takes the current one first.
    const std::string beforeChange = ReadText(xmlFile);
    WriteText(home.file("new"), "Gate 6 new\n");
    // Both texts are refused. 'Gate 5 ' keeps its trailing blank, so only the line ending is
    // dropped from a password file, not other blanks.
    for (const std::string& current : {std::string("60482"), std::string("Gate 5 ")}) {
        WriteText(home.file("pw"), current + "\n");
        r = Run({"protect", "on", "--new-password-file", home.file("new"), "--config-password-file", home.file("pw")});
        EXPECT_EQ(r.exitCode, 2) << current;
        EXPECT_NE(r.err.find("Provided Current Password is invalid"), std::string::npos) << current;
        EXPECT_EQ(ReadText(xmlFile), beforeChange) << current;
    }
    WriteText(home.file("pw"), "Gate 5\n");
    // With the right current password, 'Gate 6 new' replaces it.
    ASSERT_EQ(Run({"protect", "on", "--new-password-file", home.file("new"), "--config-password-file", home.file("pw")})
                  .exitCode,
              0);
    // The pw file still holds 'Gate 5'.
    r = Run({"config", "OPTIONS\\LOG_VERBOSITY=2", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 2) << "the old password no longer opens it";

    // Off takes the current password too; then no password is asked.
    const std::string beforeOff = ReadText(xmlFile);
    // pw still holds the old 'Gate 5', so switching off is refused and the file stays as it was.
    r = Run({"protect", "off", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(ReadText(xmlFile), beforeOff);
    WriteText(home.file("pw"), "Gate 6 new\n");
    r = Run({"protect", "off", "--config-password-file", home.file("pw")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Configuration protection is off."), std::string::npos);
    EXPECT_EQ(Run({"config", "OPTIONS\\LOG_VERBOSITY=2"}).exitCode, 0);
    // Switching off a folder that is already unprotected succeeds with exit 0 and says so.
    r = Run({"protect", "off"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("off already"), std::string::npos);
}

// On a terminal the passwords are typed without echo; the new one twice.
TEST_F(CliConfig, PasswordsAreTypedOnTheTerminalWithoutEcho) {
    // RunOnTerminal does not go through the fixture's Run, so --home and the folder are given
    // here.
    const std::vector<std::string> on = {"--home", home.path(), "protect", "on"};
    CliResult r = RunOnTerminal(on, {"Secret one", "Secret two"});
    // An exit code of -1 with no output is what a failed forkpty returns, so the test is skipped
    // rather than failed where no pseudo-terminal can be opened.
    if (r.exitCode == -1 && r.out.empty()) GTEST_SKIP() << "no terminal can be opened here";
    // The two new-password prompts get different answers, so the command is refused with exit 2.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("New configuration password: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Repeat the new configuration password: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("New passwords do not match."), std::string::npos) << r.out;

    r = RunOnTerminal(on, {"Secret one", "Secret one"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // None of the typed text appears in what the terminal showed, so the answers were not echoed.
    EXPECT_EQ(r.out.find("Secret"), std::string::npos) << "echoed: " << r.out;

    // A change on a protected folder asks once for the password.
    r = RunOnTerminal({"--home", home.path(), "config", "OPTIONS\\KEEP_LOGS_FOR=40"}, {"Secret one"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Configuration password: "), std::string::npos) << r.out;

    r = RunOnTerminal({"--home", home.path(), "protect", "off"}, {"Secret one"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Current configuration password: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Secret"), std::string::npos) << "echoed: " << r.out;
    // The KEEP_LOGS_FOR=40 typed while protection was on was saved, and it reads back once
    // protection is off.
    EXPECT_EQ(Run({"config", "OPTIONS\\KEEP_LOGS_FOR"}).out, "40\n");
}

TEST_F(CliConfig, UnreadableConfigurationExitsNonZero) {
    // Text that is not XML makes the configuration unreadable. The listing then exits 2 and names
    // the file's path.
    WriteText(home.file("x27350.xml"), "not xml");
    const CliResult r = Run({"config"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Unable to read configuration at " + home.file("x27350.xml")), std::string::npos);
}

TEST(CliHome, EnvironmentNamesTheProgramFolder) {
    TempDir home;
    // No --home is given: X27350_HOME in the child's environment names the folder, and running
    // config there writes a non-empty x27350.xml.
    const CliResult r = RunCliProcess({"config"}, {"X27350_HOME=" + home.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(ReadText(home.file("x27350.xml")).empty());
}

TEST_F(CliConfig, CloudPasswordIsStoredScrambled) {
    // The scrambled forms of the last two hold control characters and bytes
    // that are not UTF-8.
    const std::string passwords[] = {"S3cret-pass", "!#%&'()*",
                                     "Gr\xC3\xBC\xC3\x9F"
                                     "e-\xC3\xA9t\xC3\xA9"};
    // Each password is written with a trailing newline. Startup later gives back exactly the
    // password, so the newline is dropped.
    for (const std::string& password : passwords) {
        WriteText(home.file("cloudpw"), password + "\n");
        const CliResult r = Run({"cloud", "set-password", "--password-file", home.file("cloudpw")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string xml = ReadText(home.file("x27350.xml"));
        // The plain password must not appear anywhere in the file, and the file must still be
        // strictly valid XML.
        EXPECT_EQ(xml.find(password), std::string::npos);
        EXPECT_EQ(StrictXmlProblem(xml, home.file("x27350.xml")), std::nullopt) << password;

        FakeClock clock;
        ProcessWide pw(clock);
        // A startup on the same folder loads the saved file. The stored item starts with '|~',
        // while gCsvExpPwd holds the password as it was given.
        ASSERT_TRUE(RunStartup(pw, StartupContext{home.path(), "x27350", "", ""}));
        EXPECT_EQ(pw.gConfiguration.item("CSV\\CSV_EXP_PWD").substr(0, 2), "|~");
        EXPECT_EQ(pw.gCsvExpPwd, password);
    }

    // An empty password (an empty file, or nothing on standard input) is refused.
    const std::string before = ReadText(home.file("x27350.xml"));
    // A file holding only a newline gives an empty password.
    WriteText(home.file("cloudpw"), "\n");
    for (const auto& args : {std::vector<std::string>{"cloud", "set-password", "--password-file", home.file("cloudpw")},
                             std::vector<std::string>{"cloud", "set-password"}}) {
        // The second form has no --password-file, so it reads standard input. Both forms are
        // refused with exit 2 and leave the file unchanged.
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("The cloud password is empty"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(home.file("x27350.xml")), before);
    }
}

// Each refused command names the key, the value and what is allowed, and
// saves nothing, not even its valid assignments.
TEST_F(CliConfig, RefusedValuesSaveNothing) {
    // A first run saves the file, so 'before' holds its text.
    ASSERT_EQ(Run({"config"}).exitCode, 0);
    const std::string before = ReadText(home.file("x27350.xml"));
    struct Case {
        std::vector<std::string> assignments;
        std::vector<std::string> said;
    };
    // Each case pairs assignments with texts that standard error must contain. Keys are echoed in
    // upper case (csv\\csv_output shows as CSV\\CSV_OUTPUT), while values stay as typed, with a
    // tab shown as \\t. Rules between keys, such as CSV_OUTPUT having to be YES when CSV_EXPORT is
    // YES, are checked against the stored values.
    const Case cases[] = {
        {{"SOURCE\\RECOVERY\\ATTEMPTS=abc"},
         {"Refused SOURCE\\RECOVERY\\ATTEMPTS='abc': must be a whole number from 0 to 999"}},
        {{"X27350\\DATA\\DATE_COL=0"}, {"Refused X27350\\DATA\\DATE_COL='0': must be a column number, 1 or more"}},
        {{"csv\\csv_output=yes"}, {"Refused CSV\\CSV_OUTPUT='yes': must be YES or NO (upper case); did you mean YES?"}},
        {{"OPTIONS\\KEEP_LOGS_FOR= 3\t"},
         {"Refused OPTIONS\\KEEP_LOGS_FOR=' 3\\t': must be a whole number of days from 7 to 1000"}},
        {{"CSV=x"}, {"CSV is a section: it holds other keys (such as CSV\\CSV_", "Set the keys under it."}},
        {{"OPTIONS\\AUTOMATED_IMPORT=1"}, {"OPTIONS\\AUTOMATED_IMPORT is a section"}},
        {{"OPTIONS\\PERFORMANCE="}, {"OPTIONS\\PERFORMANCE is a section"}},
        {{"OPTIONS\\PASSWORD_PROTECT_CONFIG=NO"},
         {"OPTIONS\\PASSWORD_PROTECT_CONFIG is not set with config: use `x27350-cli protect on`"}},
        {{"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD=ab"}, {"x27350-cli protect on"}},
        {{"CSV\\CSV_EXP_PWD=x"}, {"use `x27350-cli cloud set-password`"}},
        {{"CSV\\CSV_EXPORT=YES"}, {"Refused: CSV\\CSV_OUTPUT must be YES when CSV\\CSV_EXPORT is YES."}},
        {{"X27350\\ARCHIVE_DATA_PATH=  "},
         {"Refused: X27350\\ARCHIVE_DATA_PATH must not be blank when X27350\\ARCHIVE is TRUE."}},
        {{"OPTIONS\\NO_SUCH_KEY=1"}, {"Unknown configuration key: OPTIONS\\NO_SUCH_KEY"}},
        {{"OPTIONS\\LOG_VERBOSITY"}, {"Not a KEY=VALUE assignment: OPTIONS\\LOG_VERBOSITY"}},
        // Every refusal is told, not only the first.
        {{"OPTIONS\\LOG_VERBOSITY=10", "X27350\\DATA_DELIMITER=TAB"},
         {"Refused OPTIONS\\LOG_VERBOSITY='10'", "did you mean a tab character?"}},
    };
    for (const Case& c : cases) {
        // Every case also carries a valid KEEP_LOGS_FOR=50, so the unchanged file shows that one
        // refusal blocks the valid assignment too.
        std::vector<std::string> args = {"config", "OPTIONS\\KEEP_LOGS_FOR=50"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << c.assignments.front();
        // Each expected piece must appear somewhere on standard error. A case may list several, as
        // the two-refusal case does.
        for (const std::string& said : c.said) EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Nothing was saved."), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(home.file("x27350.xml")), before) << c.assignments.front();
    }
    // Keys that depend on each other are set together.
    EXPECT_EQ(Run({"config", "CSV\\CSV_EXPORT=YES", "CSV\\CSV_OUTPUT=YES"}).exitCode, 0);
    // CSV_EXPORT is now YES, so turning CSV_OUTPUT off alone is refused; turning both off together
    // is accepted.
    EXPECT_EQ(Run({"config", "CSV\\CSV_OUTPUT=NO"}).exitCode, 2);
    EXPECT_EQ(Run({"config", "CSV\\CSV_OUTPUT=NO", "CSV\\CSV_EXPORT=NO"}).exitCode, 0);
}

TEST_F(CliConfig, ShowsOneKey) {
    // Stores 3, so the lookups below read a value other than the 0 a fresh folder lists.
    ASSERT_EQ(Run({"config", "OPTIONS\\LOG_VERBOSITY=3"}).exitCode, 0);
    struct Case {
        const char* key;
        int exitCode;
        std::string out;
    };
    // A leading blank and lower case still find the key. Both password keys read as eight
    // asterisks. An unknown key exits 2 and prints nothing on standard output.
    const Case cases[] = {
        {"OPTIONS\\LOG_VERBOSITY", 0, "3\n"},
        {" options\\log_verbosity", 0, "3\n"},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", 0, "********\n"},
        {"CSV\\CSV_EXP_PWD", 0, "********\n"},
        {"OPTIONS\\NO_SUCH_KEY", 2, ""},
    };
    for (const Case& c : cases) {
        const CliResult r = Run({"config", c.key});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.key;
        EXPECT_EQ(r.out, c.out) << c.key;
    }
    EXPECT_NE(Run({"config", "OPTIONS\\NO_SUCH_KEY"}).err.find("Unknown configuration key: OPTIONS\\NO_SUCH_KEY"),
              std::string::npos);

    // A section shows the keys under it, as the listing does.
    const CliResult r = Run({"config", "OPTIONS\\PERFORMANCE"});
    EXPECT_EQ(r.exitCode, 0);
    // A multiset compares the lines in any order while still counting repeats.
    std::multiset<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    EXPECT_EQ(lines, (std::multiset<std::string>{
                         "OPTIONS\\PERFORMANCE\\THROTTLE : FALSE", "OPTIONS\\PERFORMANCE\\POLL_WAIT : 500",
                         "OPTIONS\\PERFORMANCE\\MSG_BEFORE : TRUE", "OPTIONS\\PERFORMANCE\\MSG_AFTER : TRUE"}));
}

// A flag holding a text its rule does not allow is read by the program in
// one way, and `config` says which: the listing notes it on standard error.
TEST_F(CliConfig, NotesHowTheProgramReadsAFlagItsRuleRefuses) {
    // The loop variable is a std::string copy of each literal; the empty text is one of the cases.
    for (const std::string text : {"YES", " yes ", "Yes", "1", "TRUE", ""}) {
        SCOPED_TRACE("'" + text + "'");
        std::filesystem::remove(home.file("x27350.xml"));  // a save merges with the file on disk
        FakeClock clock;
        ZEPConfiguration config;
        // Builds the configuration in-process with every key defined. Every flag with a YesNo or
        // TrueFalse rule is then set to the same text and saved, and the command reads that file.
        DefineAllKeys(config, clock.Now(), home.path());
        config.path(home.file("x27350.xml"));
        std::vector<Key> flags;
        for (const SettingsTable::Row& row : SettingsTable::Rows()) {
            const auto kind = row.rule.kind;
            if (!row.hasRule || (kind != SettingRules::Kind::YesNo && kind != SettingRules::Kind::TrueFalse)) continue;
            // Their own command guards the protection keys; the listing reads them all the same.
            flags.push_back(row.key);
            config.setItem(row.key, text);
        }
        ASSERT_TRUE(config.SaveConfig());
        const CliResult r = Run({"config"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // For each flag, SettingsReader gives how the program reads it, and Refusal tells whether
        // its rule refuses the text. For 'Yes', a YesNo rule refuses, since it asks for upper
        // case, so a note must name the reading.
        for (Key key : flags) {
            const SettingRules::Rule& rule = *SettingRules::Find(key);
            const bool on = SettingsReader(config).Flag(key);
            const std::string noted = "Note: " + Path(key) + " holds '" + text + "', which the program reads as ";
            const auto at = r.err.find(noted);
            if (SettingRules::Refusal(rule, text)) {
                ASSERT_NE(at, std::string::npos) << Path(key);
                const std::string reading =
                    rule.kind == SettingRules::Kind::YesNo ? (on ? "YES" : "NO") : (on ? "TRUE" : "FALSE");
                // The reading and ' (' must follow the note's fixed part directly, such as 'YES ('
                // for a YesNo flag read as on.
                EXPECT_EQ(r.err.substr(at + noted.size(), reading.size() + 2), reading + " (") << Path(key);
            } else {
                // An allowed text gets no note.
                EXPECT_EQ(at, std::string::npos) << Path(key);
                // An allowed text means what it says.
                EXPECT_EQ(on, TextForms::Upper(TextForms::Trim(text)) == "YES" ||
                                  TextForms::Upper(TextForms::Trim(text)) == "TRUE" ||
                                  SettingsText::Boolean(text).value_or(false))
                    << Path(key);
            }
        }
    }
}

// What `config` stores, `config KEY` gives back byte for byte.
TEST_F(CliConfig, ValuesReadBackExactly) {
    // The values are blank-only text, CR/LF, a bare CR, a tab, a control byte, XML special
    // characters, multi-byte text and a stray high byte.
    const std::string values[] = {"   ",
                                  " a b ",
                                  "a\r\nb",
                                  "a\rb",
                                  "\t",
                                  "x\x01y",
                                  "<&>\"'",
                                  "Gr\xC3\xBC\xC3\x9F"
                                  "e",
                                  "p\x80q"};
    for (const std::string& value : values) {
        // Each value is stored through a KEY=VALUE argument and read back with the key alone. The
        // command adds one newline, and the comparison allows nothing else.
        ASSERT_EQ(Run({"config", "CSV\\CSV_EXP_USER=" + value}).exitCode, 0);
        EXPECT_EQ(Run({"config", "CSV\\CSV_EXP_USER"}).out, value + "\n");
        // The file must stay strictly valid XML whatever bytes the value holds.
        EXPECT_EQ(StrictXmlProblem(ReadText(home.file("x27350.xml"))), std::nullopt) << value;
    }
}

// Config commands started together on one folder each keep their change.
TEST_F(CliConfig, ConcurrentCommandsLoseNoUpdate) {
    // Saves the file first, so both racing commands start from an existing file.
    ASSERT_EQ(Run({"config"}).exitCode, 0);
    for (int round = 0; round < 12; ++round) {
        // The values differ in each round (10+round and 100+round), so a value left over from an
        // earlier round cannot pass the check.
        const std::string a = std::to_string(10 + round), b = std::to_string(100 + round);
        CliResult ra, rb;
        // Two processes change different keys at the same time. If either one saved over the
        // other's change, the listing afterwards would miss one of the two values.
        std::thread first([&] { ra = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=" + b}); });
        std::thread second([&] { rb = Run({"config", "X27350\\SOURCE_DATA_PATH=/data/" + a}); });
        first.join();
        second.join();
        ASSERT_EQ(ra.exitCode, 0) << ra.err;
        ASSERT_EQ(rb.exitCode, 0) << rb.err;
        const CliResult list = Run({"config"});
        EXPECT_NE(list.out.find("OPTIONS\\KEEP_LOGS_FOR : " + b + "\n"), std::string::npos) << "round " << round;
        EXPECT_NE(list.out.find("X27350\\SOURCE_DATA_PATH : /data/" + a + "\n"), std::string::npos)
            << "round " << round;
    }
}

// The command line is logged (at verbosity 2 and above) without the
// passwords it sets, however the key is written: config reads it in any
// letter case and without the blanks around it, and refuses it (a password
// has a command of its own) only after the line is logged.
TEST_F(CliConfig, LoggedCommandLineMasksPasswords) {
    // Set first, so the runs below log their command lines.
    ASSERT_EQ(Run({"config", "OPTIONS\\LOG_VERBOSITY=2"}).exitCode, 0);
    // Each argument comes with its expected logged form. The key part keeps its blanks and letter
    // case, and everything after the first '=' becomes eight asterisks, so
    // CSV\\CSV_EXP_PWD=supersecret1=more logs as CSV\\CSV_EXP_PWD=********.
    struct Case {
        std::string argument;
        std::string logged;
    } cases[] = {
        {"csv\\csv_exp_pwd=supersecret1", "csv\\csv_exp_pwd=********"},
        {"CSV\\CSV_EXP_PWD =supersecret1", "CSV\\CSV_EXP_PWD =********"},
        {" CSV\\CSV_EXP_PWD=supersecret1", " CSV\\CSV_EXP_PWD=********"},
        {"\tCsv\\Csv_Exp_Pwd\t =supersecret1", "\tCsv\\Csv_Exp_Pwd\t =********"},
        {"CSV\\CSV_EXP_PWD\n=supersecret1", "CSV\\CSV_EXP_PWD\n=********"},
        {"CSV\\CSV_EXP_PWD=supersecret1=more", "CSV\\CSV_EXP_PWD=********"},
        {"options\\password_protect_config_password = supersecret1",
         "options\\password_protect_config_password =********"},
        // Not a key that holds a password: shown as given.
        {"CSV\\CSV_EXP_PWDX=visible1", "CSV\\CSV_EXP_PWDX=visible1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::filesystem::path log = home.file("log");
        // The log folder is emptied before each run, so only this run's log is searched.
        std::filesystem::remove_all(log);
        // Each run is refused with exit 2. The extra CSV_EXP_USER assignment checks that the
        // arguments after the masked one are logged unchanged.
        EXPECT_EQ(Run({"config", c.argument, "CSV\\CSV_EXP_USER=op@plant"}).exitCode, 2);
        std::string logs;
        // Joins the text of every file in the log folder.
        for (const auto& e : std::filesystem::directory_iterator(log)) logs += ReadText(e.path().string());
        EXPECT_EQ(logs.find("supersecret1"), std::string::npos) << logs;
        // The logged line holds the whole argument list after the executable, --home and its
        // folder included.
        EXPECT_NE(logs.find("COMMAND=--home " + home.path() + " config " + c.logged + " CSV\\CSV_EXP_USER=op@plant"),
                  std::string::npos)
            << logs;
    }
}
