#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "app/DemoHome.h"
#include "base/TextForms.h"
#include "platform/Clock.h"

namespace {

struct CliImport : ::testing::Test {
    void SetUp() override { ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err; }
    DemoHome home;
};

TEST_F(CliImport, VelmUserAndItsPasswordFileGoTogether) {
    const CliResult r = home.Cli({"import", "--velm-user", "super"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--velm-user and --velm-password-file go together"), std::string::npos) << r.err;
}

// A second import in the same folder while one runs (made slow by the
// throttle) is refused with its own status and writes nothing; with --wait
// it runs after the first. Every run's output holds each value once.
TEST_F(CliImport, OneRunAtATimePerProgramFolder) {
    ASSERT_EQ(home.Config({"OPTIONS\\PERFORMANCE\\THROTTLE=TRUE", "OPTIONS\\PERFORMANCE\\POLL_WAIT=2",
                           "CSV\\CSV_OUT_FILENAME=values.csv", "CSV\\CSV_OUT_OVERWRITE=NO"})
                  .exitCode,
              0);
    CliResult first;
    std::thread slow([&] { first = home.Cli(DemoHome::ImportArgs()); });
    // Until the first run holds the lock.
    for (int i = 0; i < 200 && ReadText(home.dir.file("x27350.lock")).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const CliResult second = home.Cli(DemoHome::ImportArgs());
    const CliResult waited = home.Cli({"import", "--wait", "--from", "2024-03-04 00:00", "--to", "2024-03-04 01:00"});
    slow.join();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 75);
    EXPECT_NE(second.err.find("Another import is running in this program folder (process "), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("Use --wait to wait for it."), std::string::npos);
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    // The whole range once (a header and 459 values), then the first hour's
    // values again, appended by the run that waited.
    const std::string out = ReadText(home.dir.file("output/values.csv"));
    const std::string firstHour = "\"2024/3/4 0:00\",\"2024/3/4 0:59\"";
    size_t hourValues = 0;
    for (size_t at = out.find(firstHour); at != std::string::npos; at = out.find(firstHour, at + 1)) ++hourValues;
    EXPECT_GT(hourValues, 0u);
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), 1 + 459 + hourValues / 2)
        << out.substr(0, 400);
}

// Ctrl-C or SIGTERM ends the run between two slots with the shell's status
// for the signal, says so, and stores no last-run date. The output file is
// left byte for byte as it was, with no temporary file beside it: with
// overwrite on the new file is not put in place, with overwrite off the
// unfinished facility appends nothing.
TEST_F(CliImport, SignalsEndTheRunBetweenTwoSlots) {
    // From the sample's first day to now: far longer than the test waits.
    ASSERT_EQ(home.Config({"OPTIONS\\PERFORMANCE\\THROTTLE=TRUE", "OPTIONS\\PERFORMANCE\\POLL_WAIT=5",
                           "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03/04/2024 00:00:00",
                           "CSV\\CSV_OUT_FILENAME=values.csv"})
                  .exitCode,
              0);
    const std::string output = home.dir.file("output/values.csv");
    const std::string old =
        "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n\"2024/3/1 0:00\",\"2024/3/1 0:59\",\"OLD\",\"1\"\r\n";
    auto logText = [&] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(home.dir.file("log"))) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::string text;
        for (const std::string& f : files) text += ReadText(f);
        return text;
    };
    struct Case {
        int sig;
        int status;
        const char* overwrite;
        std::string told;
    } cases[] = {
        {SIGINT, 130, "YES", "The output file " + output + " was not replaced: the run did not finish."},
        {SIGTERM, 143, "NO",
         "Nothing of facility 'CSVSCADA' was added to the output file " + output + ": its import did not finish."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        ASSERT_EQ(home.Config({std::string("CSV\\CSV_OUT_OVERWRITE=") + c.overwrite}).exitCode, 0);
        const std::string before = ReadText(home.dir.file("x27350.xml"));
        WriteText(output, old);
        const size_t logged = logText().size();
        std::vector<std::string> args = {"--home", home.dir.path(), "import"};
        CliProcess run(args);
        // Running once it has written a value line.
        for (int i = 0; i < 400 && logText().find("Wrote ", logged) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.Signal(c.sig);
        const CliResult r = run.Wait();
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(
            r.err.find("The import was stopped on request (" + std::string(c.sig == SIGINT ? "SIGINT" : "SIGTERM") +
                       "); the last-run date of the unfinished facility is not stored."),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find("Import stopped on request before its end"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
        EXPECT_EQ(home.OutputFiles(), std::vector<std::string>{output});
        EXPECT_EQ(ReadText(output), old);
        // The import without dates stores its last run only when it ends.
        EXPECT_EQ(ReadText(home.dir.file("x27350.xml")), before);
    }
}

// A full program folder fails the run, naming the file and the reason on
// standard error: the append is recorded there before it is made, so with no
// room for the record nothing is appended and no last run moves. Once there
// is room the next run appends the values once and stores its end, and the
// one after it appends only what is new.
TEST(CliImportFullFolder, ALastRunThatCannotBeSavedFailsTheRun) {
    SmallFileSystem folder;
    if (!folder.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    DemoHome demo;  // the data, the variable list and the output stay outside the full folder
    ASSERT_EQ(demo.configured.exitCode, 0) << demo.configured.err;
    // Three hours of minute samples up to now: the run without dates ends now.
    const DateTime now = SystemClock::instance().Now();
    const DateTime hour = now.date().addSeconds(now.hour() * 3600);
    std::string data = "Date,Time,FIT101_INF_FLOW\r\n";
    for (DateTime t = hour.addSeconds(-3 * 3600); t < now; t = t.addSeconds(60)) {
        char line[64];
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%02d:%02d:00,%d\r\n", t.month(), t.day(), t.year(), t.hour(),
                      t.minute(), 100 + t.minute());
        data += line;
    }
    std::filesystem::create_directories(demo.dir.file("recent"));
    WriteText(demo.dir.file("recent/plant_now.csv"), data);
    WriteText(demo.dir.file("variables.csv"),
              "Tag,StartTime,StopTime,InterfaceType,Statistic,ScaleFactor,DecimalPlaces,TypeCode\r\n"
              "FIT101_INF_FLOW,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    std::filesystem::copy_file(demo.dir.file("x27350.xml"), folder.file("x27350.xml"));
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", folder.path()});
        return RunCliProcess(args);
    };
    const std::string start = TextForms::ConfigDate(hour.addSeconds(-3 * 3600));
    ASSERT_EQ(cli({"config", "X27350\\SOURCE_DATA_PATH=" + demo.dir.file("recent"), "CSV\\CSV_OUT_OVERWRITE=NO",
                   "CSV\\CSV_OUT_FILENAME=values.csv", "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=" + start})
                  .exitCode,
              0);
    const std::string output = demo.dir.file("output/values.csv");
    auto values = [&] {
        const std::string text = ReadText(output);
        return std::count(text.begin(), text.end(), '\n');
    };
    const std::string savedStart = "DEFAULT_LAST_RUN>" + start + "<";
    ASSERT_NE(ReadText(folder.file("x27350.xml")).find(savedStart), std::string::npos);

    folder.Fill();
    const CliResult full = cli({"import"});
    EXPECT_EQ(full.exitCode, 1) << full.out << full.err;
    // The append is recorded in the program folder before it is made: with no room there it is not made.
    EXPECT_NE(full.err.find("was not appended to: the append could not be recorded in " +
                            folder.file("x27350.append-intent") + " ("),
              std::string::npos)
        << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.out.find("Import terminated with error(s)."), std::string::npos) << full.out;
    EXPECT_EQ(full.out.find("Import was successful."), std::string::npos) << full.out;
    EXPECT_NE(ReadText(folder.file("x27350.xml")).find(savedStart), std::string::npos);
    const auto afterFull = values();
    EXPECT_EQ(afterFull, 0);

    folder.Free();
    const CliResult again = cli({"import"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(values(), 1 + 3);  // the header and three hours
    EXPECT_EQ(ReadText(folder.file("x27350.xml")).find(savedStart), std::string::npos);
    const CliResult next = cli({"import"});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_LE(values(), 1 + 3 + 1);  // at most the hour that has ended since
}

// At verbosity 9 a run logs every data line it reads, for every slot. The
// session log stops growing at OPTIONS\LOG_MAX_MB, or where the file-size
// limit of `ulimit -f` stops it, says so once in the log and on standard
// error, and the run goes on to write every value.
TEST(CliImportLog, TheSessionLogIsBoundedAndTheRunGoesOn) {
    const struct {
        const char* name;
        const char* maxMb;
        const char* shell;  // the command run before the program
        const char* why;
        std::size_t bound;
    } cases[] = {
        {"its size limit", "1", "", "it has reached its size limit of 1 MB (OPTIONS\\LOG_MAX_MB)", 1u << 20},
        {"the file-size limit", "100", "ulimit -f 400; ", "it cannot be written (File too large)", 400u * 512u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoHome home;
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        ASSERT_EQ(home.Config({"OPTIONS\\LOG_VERBOSITY=9", std::string("OPTIONS\\LOG_MAX_MB=") + c.maxMb,
                               "CSV\\CSV_OUT_FILENAME=values.csv"})
                      .exitCode,
                  0);
        std::filesystem::remove_all(home.dir.file("log"));
        const CliResult r = RunProcess(
            "/bin/sh", {"-c", std::string(c.shell) + "exec \"$0\" \"$@\"", X27350_CLI_PATH, "--home", home.dir.path(),
                        "import", "--from", "2024-03-04 00:00", "--to", "2024-03-04 06:00"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> logs;
        for (const auto& e : std::filesystem::directory_iterator(home.dir.file("log"))) logs.push_back(e.path());
        ASSERT_EQ(logs.size(), 1u);
        const std::string notice =
            "The session log " + logs[0] + " stops here: " + c.why + ". The program goes on without it.\n";
        EXPECT_EQ(r.err, notice);
        const std::string log = ReadText(logs[0]);
        EXPECT_LE(log.size(), c.bound);
        EXPECT_GT(log.size(), c.bound / 2);
        EXPECT_NE(r.out.find("Import was successful.\n"), std::string::npos);
        // Six hours of the six hourly variables, and the header.
        const std::string values = ReadText(home.dir.file("output/values.csv"));
        EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 1 + 6 * 6);
    }
}

// The exit status tells monitoring whether every value went in, and the
// activity names what did not.
TEST(CliImportStatus, StatusAndSummaryLineForWhatWentWrong) {
    struct Case {
        const char* name;
        std::function<void(DemoHome&)> arrange;
        int status;
        const char* summary;  // the line after "Import was successful." (none: "")
        std::vector<std::string> args = DemoHome::ImportArgs();
    };
    const Case cases[] = {
        {"everything read", [](DemoHome&) {}, 0, ""},
        {"a data file still being created", [](DemoHome& h) { WriteText(h.dir.file("scada/plant_20240307.csv"), ""); },
         3, "Import finished with problems: 1 data file(s) skipped (plant_20240307.csv)."},
        {"a variable line that cannot be read",
         [](DemoHome& h) {
             WriteText(h.dir.file("variables.csv"),
                       ReadText(h.dir.file("variables.csv")) + "FIT101_INF_FLOW,00:00,01:00,SAME,TOTAL,abc,2,H\r\n");
         },
         3, "Import finished with problems: 1 variable(s) could not be read."},
        {"a variable line with a field missing",
         [](DemoHome& h) {
             WriteText(h.dir.file("variables.csv"),
                       ReadText(h.dir.file("variables.csv")) + "FIT101_INF_FLOW,00:00,01:00,SAME,TOTAL,1,2\r\n");
         },
         3, "Import finished with problems: 1 variable(s) could not be read."},
        {"a tag in no data file's header",
         [](DemoHome& h) {
             WriteText(h.dir.file("variables.csv"),
                       ReadText(h.dir.file("variables.csv")) + "FIT909_NO_SUCH,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
         },
         3, "Import finished with problems: 1 source tag(s) in no data file (FIT909_NO_SUCH)."},
        // Not every file is searched for a tag: a file without it fails the reads of the tag.
        {"a data file without the tag",
         [](DemoHome& h) {
             ASSERT_EQ(h.Config({"X27350\\SEARCH_ALL_FILES_4_TAGS=FALSE"}).exitCode, 0);
             const std::string file = h.dir.file("scada/plant_20240306.csv");
             std::string text = ReadText(file);
             text.replace(text.find("AIT403_PH"), 9, "AIT403_XX");
             WriteText(file, text);
         },
         3, "Import finished with problems: 1 source tag(s) not read: a data file lacks them (AIT403_PH)."},
        {"a statistic the source does not know",
         [](DemoHome& h) {
             WriteText(h.dir.file("variables.csv"),
                       ReadText(h.dir.file("variables.csv")) + "FIT101_INF_FLOW,00:00,01:00,SAME,MEDIAN,1,2,H\r\n");
         },
         3, "Import finished with problems: 1 variable(s) failed validation."},
        {"the upload fails",
         [](DemoHome& h) {
             ASSERT_EQ(h.Config({"CSV\\CSV_EXPORT=YES", "CSV\\CSV_EXP_URL=https://127.0.0.1:9/api"}).exitCode, 0);
         },
         3, "Import finished with problems: the file upload failed."},
        {"no data file matches",
         [](DemoHome& h) { ASSERT_EQ(h.Config({"X27350\\SOURCE_FILE_MASK=nothing*.csv"}).exitCode, 0); }, 1,
         "Import finished with problems: no data file matched in the source folder."},
        {"no variable in the list", [](DemoHome& h) { WriteText(h.dir.file("variables.csv"), "Tag,Start\r\n"); }, 1,
         ""},
        // A run of a frequent schedule whose range holds no complete slot yet: nothing to ask, nothing missing.
        {"no complete slot in the range",
         [](DemoHome&) {},
         0,
         "",
         {"import", "--from", "2024-03-04 00:00", "--to", "2024-03-04 00:30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoHome home;
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        c.arrange(home);
        const CliResult r = home.Cli(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) << r.err;
        const std::string success = "Import was successful.\n";
        const auto at = r.out.find(success);
        if (*c.summary) {
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(r.out.find(std::string(c.summary) + "\n", at), std::string::npos) << r.out.substr(at);
        } else {
            EXPECT_EQ(r.out.find("Import finished with problems"), std::string::npos);
        }
    }
}

// SIGKILL at any point of an unattended run, then one run to the end: with
// overwrite off every value is in the output file exactly once, on whole
// lines; with overwrite on the file is always the old one or a whole new
// one, and no value is lost. The kills land where it matters: a little after
// the output file is first written to (or the new one put in place), while
// the lines and the last run go to disk; and at random times.
TEST(CliImportKilled, EveryValueOnceWhereverTheRunIsKilled) {
    DemoHome demo;
    ASSERT_EQ(demo.configured.exitCode, 0) << demo.configured.err;
    // Twelve hours of minute samples of twenty tags, ending two hours ago:
    // each run without dates imports them all (60 variables, 720 values).
    const DateTime now = SystemClock::instance().Now();
    const DateTime end = now.date().addSeconds(now.hour() * 3600).addSeconds(-2 * 3600);
    const DateTime start = end.addSeconds(-12 * 3600);
    std::string data = "Date,Time";
    std::string variables = "Tag,StartTime,StopTime,InterfaceType,Statistic,ScaleFactor,DecimalPlaces,TypeCode\r\n";
    for (int tag = 0; tag < 20; ++tag) {
        data += ",TAG" + std::to_string(tag);
        for (const char* stat : {"AVERAGE", "MINIMUM", "MAXIMUM"}) {
            variables += "TAG" + std::to_string(tag) + ",00:00,01:00,SAME," + stat + ",1,2,H\r\n";
        }
    }
    data += "\r\n";
    for (DateTime t = start; t < end; t = t.addSeconds(60)) {
        char line[64];
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%02d:%02d:00", t.month(), t.day(), t.year(), t.hour(),
                      t.minute());
        data += line;
        for (int tag = 0; tag < 20; ++tag) data += "," + std::to_string(tag * 100 + t.minute());
        data += "\r\n";
    }
    std::filesystem::remove_all(demo.dir.file("scada"));
    std::filesystem::create_directories(demo.dir.file("scada"));
    WriteText(demo.dir.file("scada/plant_now.csv"), data);
    WriteText(demo.dir.file("variables.csv"), variables);
    const std::string output = demo.dir.file("output/values.csv");
    const std::string firstRun = "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=" + TextForms::ConfigDate(start);

    // The value lines of the output by start, tag and statistic; false when a line is not whole.
    auto lines = [&](std::map<std::string, int>& seen) {
        const std::string text = ReadText(output);
        if (text.empty()) return true;
        const auto all = TextForms::Split(text, "\r\n");
        if (all.front() != "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"" || !all.back().empty()) return false;
        static const std::regex whole("\"[0-9/]+ [0-9:]+\",\"[0-9/]+ [0-9:]+\",\"TAG[0-9]+:[A-Z]+\",\"[0-9.]+\"");
        for (size_t i = 1; i + 1 < all.size(); ++i) {
            if (!std::regex_match(all[i], whole)) return false;
            ++seen[all[i].substr(0, all[i].rfind(','))];
        }
        return true;
    };
    auto once = [&](const char* when) {
        SCOPED_TRACE(when);
        std::map<std::string, int> seen;
        EXPECT_TRUE(lines(seen)) << ReadText(output).substr(0, 300);
        for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << key;
        return seen.size();
    };
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite on" : "overwrite off");
        // Where each kill lands: the wait after the output file is first written to (overwrite off)
        // or the new one is put in place (overwrite on), or a time from the start.
        const std::uint32_t event = overwrite ? IN_MOVED_TO : IN_MODIFY;
        std::mt19937 random(std::random_device{}());
        std::vector<int> waits = {0, 50, 100, 200, 400, 700, 1000, 1500, 2000, 3000};       // microseconds
        for (int i = 0; i < 4; ++i) waits.push_back(-1 - static_cast<int>(random() % 80));  // milliseconds from start
        int killed = 0;
        for (const int wait : waits) {
            SCOPED_TRACE(wait);
            // Each kill on a first run of the whole range.
            std::filesystem::remove(output);
            ASSERT_EQ(demo.Config({firstRun, "CSV\\CSV_OUT_FILENAME=values.csv", "CSV\\CSV_OUT_SCADA_STAT=YES",
                                   std::string("CSV\\CSV_OUT_OVERWRITE=") + (overwrite ? "YES" : "NO")})
                          .exitCode,
                      0);
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, demo.dir.file("output").c_str(), event), 0);
            CliProcess run({"--home", demo.dir.path(), "import"});
            if (wait < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(-wait - 1));
            } else {
                // Until the name appears (or the run ends without it).
                bool seen = false;
                alignas(inotify_event) char buffer[4096];
                pollfd p{watch, POLLIN, 0};
                while (!seen && ::poll(&p, 1, 2000) > 0) {
                    const ssize_t n = ::read(watch, buffer, sizeof buffer);
                    for (ssize_t at = 0; at < n;) {
                        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                        if (e->len && std::string(e->name) == "values.csv") seen = true;
                        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(wait));
            }
            run.Signal(SIGKILL);
            const CliResult r = run.Wait();
            ::close(watch);
            killed += r.exitCode == -1;
            const size_t killedWrote = once("after the kill");
            const CliResult last = demo.Cli({"import"});
            EXPECT_EQ(last.exitCode, 0) << last.out << last.err;
            const size_t values = once("after the next run");
            // With overwrite on, a run that stored its last run put a file in place that holds
            // them all, and the next run has nothing new; otherwise the next run's file holds them all.
            EXPECT_EQ(overwrite && values == 0 ? killedWrote : values, 12u * 60u);
            EXPECT_EQ(demo.OutputFiles(), std::vector<std::string>{output});
            EXPECT_FALSE(std::filesystem::exists(demo.dir.file("x27350.append-intent")));
        }
        EXPECT_GT(killed, 0);
    }
}

}  // namespace
