/*
 * Checks the command-line conventions of the batch front end and the window's program by running
 * both as processes. It covers --version and --help output, exit code 2 with the usage on a
 * mistaken command line, and where --home may create a folder. The ProgramFolder functions are
 * called directly with made-up facts: which folder becomes the program folder, the user data
 * fallback, which folders count as system folders, and the write probe. CliFixedDates uses a
 * DemoHome prepared for imports to check import --fixed, and that a batch run's message box
 * reaches the session log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DemoHome.h"
#include "app/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {
// Both executables must print exactly this text for --version, newline included.
const char* const kVersion = "Korvan_Velm_X27350_Interface version 8.0.3 (Build I20220502)\n";

// The newest session log of a program folder.
std::string SessionLog(const std::string& home) {
    // Keeps the greatest path string among the log folder's entries and reads that file; an empty
    // folder gives an empty string.
    std::string newest;
    for (const auto& e : fs::directory_iterator(home + "/log")) newest = std::max(newest, e.path().string());
    return newest.empty() ? std::string() : ReadText(newest);
}
}  // namespace

TEST(CliConventions, VersionOnBothExecutablesAsTheLogHeaderShowsIt) {
    for (const char* exe : {X27350_CLI_PATH, X27350_SERVICE_PATH}) {
        TempDir home;
        // The folder is named only through X27350_HOME, so any file that --version created would
        // land in this empty temp folder.
        const CliResult r = RunProcess(exe, {"--version"}, {"X27350_HOME=" + home.path()});
        EXPECT_EQ(r.exitCode, 0) << exe;
        EXPECT_EQ(r.out, kVersion) << exe;
        EXPECT_EQ(r.err, "") << exe;
        EXPECT_TRUE(fs::is_empty(home.path())) << exe << ": nothing is created for --version";
    }
}

// The window's program answers --help without a display, as the manual page
// x27350(1) is made from it at build time.
TEST(CliConventions, HelpOfTheWindowProgramNeedsNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        TempDir home;
        const CliResult r = RunProcess(X27350_SERVICE_PATH, {option},
                                       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "X27350_HOME=" + home.path()});
        EXPECT_EQ(r.exitCode, 0) << option << r.err;
        // The help text must start with its first sentence, and hold the usage line, the NTSERVICE
        // and X27350_HOME entries and the exit-status section, each at the start of a line.
        EXPECT_EQ(r.out.rfind("The window and the service", 0), 0u) << r.out;
        for (const char* says : {"\nUsage: x27350 ", "\n  NTSERVICE ", "\n  X27350_HOME ", "\nExit status:\n"}) {
            EXPECT_NE(r.out.find(says), std::string::npos) << says;
        }
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_empty(home.path()));
    }
}

// Mistakes on the command line: exit 2, the reason and the commands on
// standard error, nothing on standard output, nothing created.
TEST(CliConventions, UnknownOrMissingCommandListsTheCommands) {
    // The cases are a misspelt command after --home, which shows that options before the command
    // are read first, and a missing command with or without --home.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, "Unknown command: frobnicate\n"},
        {{"--home", "HOME", "imprt", "--from", "x"}, "Unknown command: imprt\n"},
        {{}, "A subcommand is required"},
        {{"--home", "HOME"}, "A subcommand is required"},
    };
    for (auto& c : cases) {
        TempDir home;
        for (auto& a : c.args)
            if (a == "HOME") a = home.path();
        const CliResult r = RunCliProcess(c.args, {"X27350_HOME=" + home.path()});
        SCOPED_TRACE(c.says);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The error output must list each command on its own line, indented by two blanks.
        for (const char* command : {"\n  config ", "\n  import ", "\n  status ", "\n  cloud ", "\n  protect "}) {
            EXPECT_NE(r.err.find(command), std::string::npos) << command << " in " << r.err;
        }
        EXPECT_TRUE(fs::is_empty(home.path()));
    }
}

TEST(CliConventions, HomeIsCreatedOnlyUnderAnExistingFolder) {
    TempDir dir;
    // The parent folder typo does not exist, so the command refuses with exit 2 rather than create
    // both folders, and typo is still absent afterwards.
    const CliResult missingParent = RunCliProcess({"--home", dir.file("typo/x27350"), "config"});
    EXPECT_EQ(missingParent.exitCode, 2);
    EXPECT_EQ(missingParent.out, "");
    EXPECT_NE(missingParent.err.find("the folder " + dir.file("typo") + " does not exist"), std::string::npos)
        << missingParent.err;
    EXPECT_FALSE(fs::exists(dir.file("typo")));

    WriteText(dir.file("file"), "x");
    // A --home that names a plain file is refused.
    const CliResult onFile = RunCliProcess({"--home", dir.file("file"), "config"});
    EXPECT_EQ(onFile.exitCode, 2);
    EXPECT_NE(onFile.err.find("is not a folder"), std::string::npos) << onFile.err;

    // A new folder whose parent exists is created, even when written with a trailing slash, and
    // reading one key leaves x27350.xml in it.
    const CliResult fresh = RunCliProcess({"--home", dir.file("new") + "/", "config", "OPTIONS\\LOG_VERBOSITY"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("new/x27350.xml")));
}

// The window's program takes --home as the batch front end does, and refuses
// what it does not know: exit 2, the reason and the usage on standard error,
// nothing created (before, anything on its line was taken for the window).
TEST(CliConventions, WindowProgramRefusesWhatItDoesNotKnow) {
    // The refusals cover a misspelt option, a command of the batch front end, --home with no
    // folder in either form, two commands at once, and a --home below a missing folder.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--hme", "HOME"}, "x27350: Unknown option: --hme\n"},
        {{"import"}, "x27350: Unknown command: import\n"},
        {{"--home"}, "x27350: --home needs a folder"},
        {{"--home="}, "x27350: --home needs a folder"},
        {{"NTSERVICE", "--version"}, "x27350: One command at a time: NTSERVICE and --version\n"},
        {{"--home", "HOME/typo/x27350", "NTSERVICE"}, "does not exist; create it first"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.says);
        TempDir home;
        for (auto& a : c.args)
            if (a.rfind("HOME", 0) == 0) a = home.path() + a.substr(4);
        const CliResult r =
            RunProcess(X27350_SERVICE_PATH, c.args, {"QT_QPA_PLATFORM=offscreen", "X27350_HOME=" + home.path()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Usage: x27350 [--home FOLDER]"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(home.path()));
    }
    // --home goes with the commands that need no program folder, too.
    TempDir home;
    // With an empty environment list, --home together with --version still prints the version and
    // exits 0.
    const CliResult r = RunProcess(X27350_SERVICE_PATH, {"--home", home.path(), "--version"}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kVersion);
}

// The same choice for the window and the batch front end.
TEST(ProgramFolderChoice, TakesTheFirstFolderThatApplies) {
    struct Case {
        const char* what;
        ProgramFolderFacts facts;
        const char* folder;
        bool noted;
    };
    // Builds the facts that ChooseProgramFolder reads. The user data folder is the same in every
    // case.
    const auto facts = [](std::string home, std::string env, std::string exe, bool exeWritable, bool serviceExists,
                          bool serviceWritable) {
        ProgramFolderFacts f;
        f.home = std::move(home);
        f.environment = std::move(env);
        f.executableFolder = std::move(exe);
        f.executableFolderWritable = exeWritable;
        f.serviceFolderExists = serviceExists;
        f.serviceFolderWritable = serviceWritable;
        f.userDataFolder = "/home/op/.local/share/x27350";
        return f;
    };
    // The cases follow the order of choice: --home, then X27350_HOME, then a writable executable
    // folder that is not a system folder, then /var/lib/x27350 when it exists and this user may
    // write it, and otherwise the user data folder. Only the case where the service folder exists
    // but cannot be written gets a note.
    const Case cases[] = {
        {"--home first", facts("/srv/a", "/srv/b", "/opt/x/bin", true, true, true), "/srv/a", false},
        {"then X27350_HOME", facts("", "/srv/b", "/opt/x/bin", true, true, true), "/srv/b", false},
        {"then an unpacked copy's own folder", facts("", "", "/opt/x/bin", true, true, true), "/opt/x/bin", false},
        {"not a system folder, even when writable (root)", facts("", "", "/usr/bin", true, true, true),
         "/var/lib/x27350", false},
        {"the service's folder for a member of its group", facts("", "", "/usr/bin", false, true, true),
         "/var/lib/x27350", false},
        {"the user's own when the service's is closed, with a note", facts("", "", "/usr/bin", false, true, false),
         "/home/op/.local/share/x27350", true},
        {"the user's own when no service is installed", facts("", "", "/usr/bin", false, false, false),
         "/home/op/.local/share/x27350", false},
        {"a read-only unpacked copy", facts("", "", "/opt/x/bin", false, false, false), "/home/op/.local/share/x27350",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramFolderChoice choice = ChooseProgramFolder(c.facts);
        EXPECT_EQ(choice.folder, c.folder);
        // note is empty except in the one noted case, whose exact text is checked.
        EXPECT_EQ(!choice.note.empty(), c.noted) << choice.note;
        if (c.noted) {
            EXPECT_EQ(choice.note, "the program folder is /home/op/.local/share/x27350, not the service's "
                                   "/var/lib/x27350, which this user may not write");
        }
    }
}

TEST(ProgramFolderFallback, UserDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {nullptr, "/home/op", "/home/op/.local/share/x27350"},
        {"", "/home/op", "/home/op/.local/share/x27350"},
        {"relative/data", "/home/op", "/home/op/.local/share/x27350"},  // not absolute: ignored
        {"/srv/data", "/home/op", "/srv/data/x27350"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserDataFolder(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

// The installed programs' folders are never the program folder, even for
// root, who could write into them.
TEST(ProgramFolderFallback, SystemFolders) {
    struct Case {
        const char* folder;
        bool system;
    } cases[] = {
        {"/usr/bin", true},
        {"/usr/local/bin", true},
        {"/usr", true},
        {"/bin", true},
        {"/sbin", true},
        {"/usrdata/x27350", false},
        {"/binaries", false},
        {"/opt/x27350/bin", false},
        {"/var/lib/x27350", false},
        {"/home/op/x27350", false},
        {"/tmp/root/usr/bin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

TEST(ProgramFolderFallback, WriteProblemNamesTheFolderAndTheReason) {
    TempDir dir;
    // On success, the result is empty and the folder is created together with its log subfolder.
    EXPECT_EQ(FolderWriteProblem(dir.file("fresh")), "");
    EXPECT_TRUE(fs::is_directory(dir.file("fresh/log")));
    EXPECT_TRUE(fs::is_empty(dir.file("fresh/log")));  // the probe leaves nothing behind
    // A failure names the step, the folder and the system's error text. Creating fails when the
    // parent is missing; writing fails when the path is a plain file.
    EXPECT_EQ(FolderWriteProblem(dir.file("no/such")),
              "cannot create the folder " + dir.file("no/such") + ": No such file or directory");
    WriteText(dir.file("plain"), "x");
    EXPECT_EQ(FolderWriteProblem(dir.file("plain")),
              "cannot write into the folder " + dir.file("plain") + ": Not a directory");
}

namespace {
// DemoHome prepares a folder for imports; SetUp stops the test when its configuration step failed.
struct CliFixedDates : ::testing::Test {
    void SetUp() override { ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err; }
    DemoHome home;
};
}  // namespace

// --fixed imports what --from/--to of the same dates import.
TEST_F(CliFixedDates, ImportsTheConfiguredRange) {
    // Configures the fixed range and imports with --fixed, then imports with DemoHome::ImportArgs
    // on a second home. Each must write exactly one output file, and the two must have the same
    // non-empty text.
    ASSERT_EQ(home.Config({"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE=03-04-2024 00:00:00",
                           "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE=03-07-2024 00:00:00"})
                  .exitCode,
              0);
    const CliResult fixed = home.Cli({"import", "--fixed"});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    DemoHome other;
    ASSERT_EQ(other.configured.exitCode, 0);
    ASSERT_EQ(other.Cli(DemoHome::ImportArgs()).exitCode, 0);
    ASSERT_EQ(home.OutputFiles().size(), 1u);
    ASSERT_EQ(other.OutputFiles().size(), 1u);
    EXPECT_EQ(ReadText(home.OutputFiles()[0]), ReadText(other.OutputFiles()[0]));
    EXPECT_NE(ReadText(home.OutputFiles()[0]), "");
}

TEST_F(CliFixedDates, RefusedWithDatesOrOnABadConfiguredRange) {
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{},
         {"import", "--fixed", "--from", "2024-03-04 00:00", "--to", "2024-03-05 00:00"},
         "without --from and --to"},
        {{}, {"import", "--fixed", "--to", "2024-03-05 00:00"}, "without --from and --to"},
        {{"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE=03-07-2024 00:00:00",
          "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE=03-04-2024 00:00:00"},
         {"import", "--fixed"},
         "OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE (03-07-2024 00:00:00) must be before"},
    };
    // Settings are applied only for the case that has them. The first two cases run on the
    // configuration as prepared, and no case may leave an output file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        if (!c.settings.empty()) {
            ASSERT_EQ(home.Config(c.settings).exitCode, 0);
        }
        const CliResult r = home.Cli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(home.OutputFiles().empty());
    }
}

// A batch run's message box reaches the session log too, so that a run from
// cron keeps the reason it failed.
TEST_F(CliFixedDates, MessageBoxOfABatchRunIsInTheSessionLog) {
    // With CSV_INPUT and CSV_OUTPUT off, the import fails, and the message box's text goes to
    // standard error.
    ASSERT_EQ(home.Config({"CSV\\CSV_INPUT=NO", "CSV\\CSV_OUTPUT=NO"}).exitCode, 0);
    const CliResult r = home.Cli(DemoHome::ImportArgs());
    EXPECT_NE(r.exitCode, 0);
    const auto shown = r.err.find("Failed to connect to Korvan Velm: Error :");
    ASSERT_NE(shown, std::string::npos) << r.err;
    const std::string log = SessionLog(home.dir.path());
    // The session log records the box as 'Message box' followed by its title in quotes.
    const auto logged = log.find("Message box 'Failed to connect to Korvan Velm': Error : ");
    ASSERT_NE(logged, std::string::npos) << log;
    // A second search, from just past the first entry, finds no other 'Message box', so the box is
    // logged once.
    EXPECT_EQ(log.find("Message box", logged + 1), std::string::npos) << log;
}
