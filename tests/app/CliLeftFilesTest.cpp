#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/DemoHome.h"

// What the real x27350-cli leaves in, and makes of, its program folder and
// output folder when a run is killed or someone planted links there.
namespace {
namespace fs = std::filesystem;

std::string LogText(const DemoHome& home) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(home.dir.file("log"))) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& f : files) text += ReadText(f);
    return text;
}

std::vector<std::string> Partials(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0 && !e.is_symlink()) names.push_back(name);
    }
    return names;
}

// A run killed while it writes a new output file (overwrite on) leaves its
// unfinished replacement behind; the next run removes it, says so, and
// leaves every other file beside it.
TEST(CliKilledRun, TheNextRunRemovesTheUnfinishedOutputItLeft) {
    DemoHome home;
    ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
    ASSERT_EQ(home.Config({"OPTIONS\\PERFORMANCE\\THROTTLE=TRUE", "OPTIONS\\PERFORMANCE\\POLL_WAIT=5",
                           "CSV\\CSV_OUT_FILENAME=values.csv", "CSV\\CSV_OUT_OVERWRITE=YES"})
                  .exitCode,
              0);
    const std::string output = home.dir.file("output");
    {
        CliProcess run({"--home", home.dir.path(), "import", "--from", "2024-03-04 00:00", "--to", "2024-03-07 00:00"});
        const size_t logged = LogText(home).size();
        for (int i = 0; i < 400 && LogText(home).find("Wrote ", logged) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait().exitCode, -1);
    }
    const std::vector<std::string> left = Partials(output, ".values.csv.partial-");
    ASSERT_EQ(left.size(), 1u) << "the killed run left no unfinished output";
    EXPECT_FALSE(fs::exists(output + "/values.csv"));

    // Beside it: names that are not this program's for this file, a link,
    // and (when the test may give it) another user's file of the very name.
    WriteText(home.dir.file("victim"), "keep");
    const std::vector<std::string> others = {".values.csv.partial-abcde", ".values.csv.partial-abcdefg",
                                             ".other.csv.partial-abcdef", "values.csv.partial-abcdef"};
    for (const std::string& name : others) WriteText(output + "/" + name, "not the program's");
    fs::create_symlink(home.dir.file("victim"), output + "/.values.csv.partial-Linked");
    const bool root = ::geteuid() == 0;
    if (root) {
        WriteText(output + "/.values.csv.partial-Theirs", "another user's");
        ASSERT_EQ(::chown((output + "/.values.csv.partial-Theirs").c_str(), 4343, 4343), 0);
    }

    ASSERT_EQ(home.Config({"OPTIONS\\PERFORMANCE\\THROTTLE=FALSE"}).exitCode, 0);
    const CliResult next = home.Cli({"import", "--from", "2024-03-04 00:00", "--to", "2024-03-04 02:00"});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const std::string told = "Removed " + output + "/" + left.front() +
                             ": an unfinished replacement of the output file " + output +
                             "/values.csv, left behind by an earlier run that was ended before it could put it "
                             "in place.";
    EXPECT_NE(next.out.find(told), std::string::npos) << next.out;
    EXPECT_NE(LogText(home).find(told), std::string::npos);
    EXPECT_FALSE(fs::exists(output + "/" + left.front()));
    EXPECT_TRUE(fs::is_regular_file(output + "/values.csv"));
    for (const std::string& name : others) EXPECT_EQ(ReadText(output + "/" + name), "not the program's") << name;
    EXPECT_TRUE(fs::is_symlink(output + "/.values.csv.partial-Linked"));
    EXPECT_EQ(ReadText(home.dir.file("victim")), "keep");
    if (root) {
        EXPECT_EQ(ReadText(output + "/.values.csv.partial-Theirs"), "another user's");
    }
}

struct Facts {
    std::string content;
    unsigned mode = 0;
    uid_t owner = 0;
    bool operator==(const Facts&) const = default;
};

Facts FactsOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {ReadText(path), static_cast<unsigned>(st.st_mode & 07777), st.st_uid};
}

// Root runs the commands on a program folder that someone else may write
// into, and found links in the place of the configuration and the run
// record, leading to files of another user. The files they lead to stay as
// they were (content, mode, owner); the links are replaced by the
// program's own regular files.
TEST(CliPlantedLink, TheConfigurationAndTheRunRecordReplaceTheLinkNotItsTarget) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users can only be made by root";
    DemoHome home;
    ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
    ASSERT_EQ(home.Config({"CSV\\CSV_OUT_FILENAME=values.csv"}).exitCode, 0);
    struct Case {
        const char* file;
        std::vector<std::string> command;
        const char* saysInIt;  // what the program's new file holds
    } cases[] = {
        {"x27350.xml", {"config", "OPTIONS\\KEEP_LOGS_FOR=12"}, "<KEEP_LOGS_FOR>12</KEEP_LOGS_FOR>"},
        {"x27350.last-import.json",
         {"import", "--from", "2024-03-04 00:00", "--to", "2024-03-04 01:00"},
         "\"outcome\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = home.dir.file(c.file);
        const std::string victim = home.dir.file(std::string("victim-") + c.file);
        // The victim reads as what the program expects there, so that the
        // program gets as far as writing.
        if (fs::exists(path)) {
            fs::copy_file(path, victim);
        } else {
            WriteText(victim, "{}");
        }
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        ASSERT_EQ(::chown(victim.c_str(), 4242, 4242), 0);
        const Facts before = FactsOf(victim);
        fs::remove(path);
        fs::create_symlink(victim, path);

        const CliResult r = home.Cli(c.command);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(FactsOf(victim), before);
        EXPECT_FALSE(fs::is_symlink(path));
        const Facts now = FactsOf(path);
        EXPECT_NE(now.content.find(c.saysInIt), std::string::npos) << now.content;
        EXPECT_EQ(now.mode, 0660u);
        EXPECT_EQ(now.owner, 0u);
    }
}

}  // namespace
