// The batch import of the demo program folder against data files and an
// output folder that are not as they should be: each case a real x27350-cli
// process on real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/DemoHome.h"

namespace {

namespace fs = std::filesystem;

// The value lines of the run's output file.
std::string OutputValues(const DemoHome& home) {
    const auto files = home.OutputFiles();
    if (files.size() != 1) return "output files: " + std::to_string(files.size());
    return ReadText(files.front());
}

std::string LogText(const DemoHome& home) {
    std::string text;
    for (const auto& e : fs::directory_iterator(home.dir.file("log"))) text += ReadText(e.path());
    return text;
}

// Control bytes other than the line ends and the tab, which the program may
// never copy from a data file to where a person reads.
std::size_t ControlBytes(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
    }));
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An ASCII text as UTF-16 with its byte-order mark.
std::string AsUtf16(const std::string& ascii, bool little) {
    std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (const char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

// The real x27350-cli, run through unshare(1) (in a user namespace of its
// own, where the run can mount a file system or be an ordinary user even
// when the test runs as root). Empty when unshare cannot be used here.
std::optional<CliResult> RunUnshared(const std::vector<std::string>& unshareArgs) {
    const char* unshare = "/usr/bin/unshare";
    if (::access(unshare, X_OK) != 0) return std::nullopt;
    CliResult r = RunProcess(unshare, unshareArgs);
    if (r.exitCode == 127 || r.err.rfind("unshare:", 0) == 0) return std::nullopt;
    return r;
}

struct CliDataFiles : ::testing::Test {
    void SetUp() override { ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err; }
    std::vector<std::string> ImportCommand() const {
        std::vector<std::string> args = {X27350_CLI_PATH, "--home", home.dir.path()};
        for (const std::string& a : DemoHome::ImportArgs()) args.push_back(a);
        return args;
    }
    DemoHome home;
};

// A link that leads to no file is told once and passed over, and counts as
// a problem; a UTF-16 file is read as the text it holds. Every value of the
// readable files is written, and nothing of a file reaches the console or
// the log as control characters.
TEST(CliImportDataFiles, LinksToNoFileAndUtf16FilesLoseNoValue) {
    DemoHome reference;
    ASSERT_EQ(reference.configured.exitCode, 0) << reference.configured.err;
    ASSERT_EQ(reference.Cli(DemoHome::ImportArgs()).exitCode, 0);
    const std::string values = OutputValues(reference);
    ASSERT_EQ(Count(values, "\r\n"), 1u + 459u);

    auto convert = [](DemoHome& h, const char* name, bool little) {
        const std::string path = h.dir.file(std::string("scada/") + name);
        WriteText(path, AsUtf16(ReadText(path), little));
    };
    struct Case {
        const char* name;
        std::function<void(DemoHome&)> arrange;
        int status;
        std::string told;     // once in the activity
        std::string summary;  // the problems line, if any
    };
    const Case cases[] = {
        {"a link to a missing file",
         [](DemoHome& h) { fs::create_symlink("gone.csv", h.dir.file("scada/broken.csv")); }, 3,
         "Data file broken.csv cannot be read and is skipped: it is a link to no file (No such file or directory)",
         "Import finished with problems: 1 data file(s) skipped (broken.csv)."},
        {"a link that loops", [](DemoHome& h) { fs::create_symlink("loop.csv", h.dir.file("scada/loop.csv")); }, 3,
         "Data file loop.csv cannot be read and is skipped: it is a link to no file (Too many levels of symbolic "
         "links)",
         "Import finished with problems: 1 data file(s) skipped (loop.csv)."},
        {"UTF-16, little and big endian",
         [&](DemoHome& h) {
             convert(h, "plant_20240305.csv", true);
             convert(h, "plant_20240306.csv", false);
         },
         0, "Error in data from plant_20240306.csv on line: ", ""},
        {"UTF-16 with a piece that is no text",
         [&](DemoHome& h) {
             convert(h, "plant_20240305.csv", true);
             // A last line of a lone low surrogate and "x": two bytes that cannot be decoded.
             const std::string path = h.dir.file("scada/plant_20240305.csv");
             WriteText(path, ReadText(path) + std::string("\x00\xDCx\0\r\0\n\0", 8));
         },
         0,
         "Data file plant_20240305.csv: 2 byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first "
         "on line 1443: \xEF\xBF\xBDx\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoHome home;
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        c.arrange(home);
        const CliResult r = home.Cli(DemoHome::ImportArgs());
        EXPECT_EQ(r.exitCode, c.status) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) << r.err;
        EXPECT_EQ(OutputValues(home), values);
        EXPECT_EQ(Count(r.out, c.told), 1u) << r.out;
        if (c.summary.empty())
            EXPECT_EQ(r.out.find("Import finished with problems"), std::string::npos);
        else
            EXPECT_NE(r.out.find(c.summary + "\n"), std::string::npos) << r.out.substr(r.out.size() - 600);
        const std::string log = LogText(home);
        EXPECT_EQ(ControlBytes(r.out), 0u);
        EXPECT_EQ(ControlBytes(r.err), 0u);
        EXPECT_EQ(ControlBytes(log), 0u);
    }
}

// A data file's text value with control characters in it is written, but
// shown without them.
TEST_F(CliDataFiles, ControlCharactersOfATextValueAreNotShown) {
    const std::string file = home.dir.file("scada/plant_20240307.csv");
    WriteText(file, std::string("Date,Time,STATE\r\n03/06/2024,23:30:00,\"run\x1B[31m\x07\x01\"\r\n"));
    WriteText(home.dir.file("variables.csv"),
              "Tag,StartTime,StopTime,InterfaceType,Statistic,ScaleFactor,DecimalPlaces,TypeCode\r\n"
              "STATE,00:00,23:59,SAME,LAST,1,0,T\r\n");
    ASSERT_EQ(home.Config({"X27350\\SEARCH_ALL_FILES_4_TAGS=TRUE"}).exitCode, 0);
    const CliResult r = home.Cli(DemoHome::ImportArgs());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\trun?[31m??"), std::string::npos) << r.out;
    EXPECT_EQ(ControlBytes(r.out), 0u);
    EXPECT_EQ(ControlBytes(LogText(home)), 0u);
    EXPECT_NE(OutputValues(home).find("\"run\x1B[31m\x07\x01\""), std::string::npos);  // the value itself
}

// A data file or a data folder the run may not read fails the read at once,
// naming it and the system's reason, without a minute of retries. The run is
// an ordinary user in a user namespace (the test may run as root, whom no
// file mode stops).
TEST(CliDataFilesUnreadable, AnUnreadableDataFileOrFolderFailsAtOnce) {
    struct Case {
        const char* name;
        const char* closed;  // made unreadable, in the program folder
        std::string told;    // after the program folder
    } cases[] = {
        {"a data file", "scada/plant_20240305.csv", "Cannot read the data file {HOME}/scada/plant_20240305.csv"},
        {"the data folder", "scada", "The source folder {HOME}/scada cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoHome home;
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        fs::permissions(home.dir.file(c.closed), fs::perms::none);
        std::vector<std::string> args = {"-U",     "--map-user=1000", "--map-group=1000", X27350_CLI_PATH,
                                         "--home", home.dir.path()};
        for (const std::string& a : DemoHome::ImportArgs()) args.push_back(a);
        const auto started = std::chrono::steady_clock::now();
        const auto r = RunUnshared(args);
        fs::permissions(home.dir.file(c.closed), fs::perms::owner_all);
        if (!r) GTEST_SKIP() << "unshare cannot make a user namespace here";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_NE(r->exitCode, 0);
        std::string told = c.told;
        told.replace(told.find("{HOME}"), 6, home.dir.path());
        EXPECT_NE(
            r->out.find("Unable to read source: " + told + ": Permission denied. Trying again cannot clear this."),
            std::string::npos)
            << r->out;
        EXPECT_EQ(r->out.find("Waiting for"), std::string::npos) << r->out;
    }
}

// An output folder that is full or read-only fails the writes at once, with
// the system's reason and the file, without a minute of retries. The output
// folder is a small file system of the run's own (a mount namespace).
TEST_F(CliDataFiles, AFullOrReadOnlyOutputFailsAtOnce) {
    const std::string output = home.dir.file("output");
    std::string command;
    for (const std::string& a : ImportCommand()) command += " '" + a + "'";
    struct Case {
        const char* name;
        std::string mount;
        const char* reason;
    } cases[] = {
        {"full", "mount -t tmpfs -o size=4k tmpfs '" + output + "' && head -c 4096 /dev/zero > '" + output + "/fill'",
         "No space left on device"},
        {"read-only", "mount -t tmpfs -o ro tmpfs '" + output + "'", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const auto r = RunUnshared({"-r", "-m", "/bin/sh", "-c", c.mount + " && exec" + command});
        if (!r) GTEST_SKIP() << "unshare cannot make a mount namespace here";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_NE(r->exitCode, 0);
        const auto at = r->out.find("Unable to write the values: ");
        ASSERT_NE(at, std::string::npos) << r->out << r->err;
        const std::string line = r->out.substr(at, r->out.find('\n', at) - at);
        EXPECT_NE(line.find(output + "/plant_values_"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(c.reason) + "). Trying again cannot clear this."), std::string::npos) << line;
        EXPECT_EQ(r->out.find("Waiting for"), std::string::npos) << r->out;
    }
}

}  // namespace
