/*
 * Tests ZEPLoggerTXT, the session text logger, against a fake clock and temporary folders. Covered
 * behaviour includes how file names are derived from the time and postfix, filtering by level
 * against verbosity, the switch to a new file at midnight, and retrying when the folder is
 * missing. Further tests cover the hourly sweep of old logs, a level-0 echo callback, and stopping
 * a file at its size limit, on low free space or on a write error. Each line is written as
 * `HH:MM:SS : text` with CRLF, and the file is opened lazily on the first `WriteLog`.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/TextForms.h"
#include "foundation/ZEPLoggerTXT.h"
#include "platform/Signals.h"
#include "support/TestSupport.h"

namespace {
struct Logger : ::testing::Test {
    // The clock starts one second before midnight, so a single step of the clock crosses into the
    // next day.
    Logger() : clock(DateTime::fromParts(2024, 3, 1, 23, 59, 59)), log(clock) {
        log.LogPath(dir.file("log"));
        log.Postfix("_interactive");
        log.Enabled(true);
        log.BufferLength(1);
    }
    // Lists the log folder's file names, sorted so comparisons do not depend on directory order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir.file("log"))) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir;
    FakeClock clock;
    ZEPLoggerTXT log;
};
}  // namespace

TEST_F(Logger, LevelsAndVerbosity) {
    log.Verbosity(3);
    // Level 5 above verbosity 3 writes nothing, but the first call still opens the file.
    log.WriteLog("x", 5);
    ASSERT_TRUE(log.IsOpen());  // opened although nothing was written
    EXPECT_EQ(ReadText(log.CurrentFile()), "");
    // The name is the clock's time as month_day_year__hour_minute_second, followed by the postfix
    // and ".log".
    EXPECT_EQ(log.CurrentFile(), dir.file("log") + "/03_01_2024__23_59_59_interactive.log");
    log.Verbosity(5);
    log.WriteLog("x", 5);
    log.Verbosity(0);
    // Level -1 is clamped up into range, so it is written even at verbosity 0.
    log.WriteLog("clamped low", -1);
    log.Verbosity(8);
    log.WriteLog("clamped high", 42);  // level 9 > 8: dropped
    // Only the lines with level no higher than the verbosity were written, each with the time and
    // CRLF.
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : x\r\n23:59:59 : clamped low\r\n");
}

TEST_F(Logger, DisabledWritesNothing) {
    log.Enabled(false);
    // When disabled, the logger neither opens a file nor creates one.
    log.WriteLog("x", 0);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(Files().empty());
}

TEST_F(Logger, MidnightStartsNewFileNamingTheOld) {
    // With the handle assertion on, the handle file records the path of the current log file.
    log.LogHandleAssertion(true);
    log.HandleFilePath(dir.file("x27350.log_handle"));
    log.WriteLog("before", 0);
    const std::string first = log.CurrentFile();
    clock.Set(DateTime::fromParts(2024, 3, 2, 0, 0, 3));
    // The first write after midnight opens a new file whose first line names the previous one,
    // stamped with the new time.
    log.WriteLog("after", 0);
    ASSERT_NE(log.CurrentFile(), first);
    EXPECT_EQ(ReadText(first), "23:59:59 : before\r\n");
    EXPECT_EQ(ReadText(log.CurrentFile()),
              "00:00:03 : Previous log file for this session = " + first + "\r\n00:00:03 : after\r\n");
    // The handle file holds the new file's path followed by CRLF.
    EXPECT_EQ(ReadText(dir.file("x27350.log_handle")), log.CurrentFile() + "\r\n");
}

TEST_F(Logger, UnwritableFolderLeavesLoggingOffAndRetries) {
    log.LogPath(dir.file("missing/deeper"));
    std::filesystem::remove_all(dir.file("missing"));
    // The logger does not create a missing folder. The line is lost and no file is opened.
    log.WriteLog("lost", 0);
    EXPECT_FALSE(log.IsOpen());
    std::filesystem::create_directories(dir.file("missing/deeper"));
    // Each write tries again, so once the folder exists logging resumes.
    log.WriteLog("kept", 0);
    EXPECT_TRUE(log.IsOpen());
}

TEST_F(Logger, SweepRemovesOldFilesOncePerHour) {
    clock.Set(DateTime::fromParts(2024, 3, 20, 10, 30, 0));
    const std::string folder = dir.file("log");
    // The three old files total 400000 + 300000 + 300000 = 1000000 bytes.
    WriteText(folder + "/old1.log", std::string(400000, 'a'));
    WriteText(folder + "/old2.txt", std::string(300000, 'b'));
    WriteText(folder + "/old3", std::string(300000, 'c'));
    WriteText(folder + "/young.log", "y");
    const DateTime now = clock.Now();
    SetFileTime(folder + "/old1.log", now.addDays(-7).addSeconds(-1));
    SetFileTime(folder + "/old2.txt", now.addDays(-30));
    SetFileTime(folder + "/old3", now.addDays(-8));
    // 7 days minus an hour old, so younger than the cut-off, while old1 is 7 days plus 1 second
    // and is removed.
    SetFileTime(folder + "/young.log", now.addDays(-7).addSeconds(3600));

    // A retention of 3 days is raised to a minimum of 7.
    log.LSM_Init(3);  // raised to 7
    log.LSM_Run();
    const std::string text = ReadText(log.CurrentFile());
    EXPECT_NE(text.find("Logs in '" + folder + "' will be removed after they are older than 7 days."),
              std::string::npos);
    // 1000000 bytes / 1024 = 976.5625, printed as 976.56 kB. The count of 3 includes the file
    // without an extension.
    EXPECT_NE(text.find("Removed 3 logs. Freed 976.56 kB of disk space."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder + "/young.log"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/old1.log"));

    // Same clock hour: no second sweep.
    WriteText(folder + "/old4", "z");
    SetFileTime(folder + "/old4", now.addDays(-9));
    // 10:30 plus 20 minutes is 10:50, still the same clock hour as the last sweep, so old4 stays.
    clock.Advance(20 * 60);
    log.LSM_Run();
    EXPECT_TRUE(std::filesystem::exists(folder + "/old4"));
    clock.Advance(20 * 60);  // 11:10, next hour
    log.LSM_Run();
    EXPECT_FALSE(std::filesystem::exists(folder + "/old4"));
}

TEST_F(Logger, AssertVerbosityLine) {
    log.Verbosity(4);
    log.AssertVerbosity();
    // The verbosity line shows the date as month/day/year.
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : [Log Verbosity is set to 4, Log Date is 03/01/2024]\r\n");
}

TEST_F(Logger, LevelZeroEchoTakesOnlyLevelZeroAndLeavesTheFileAlone) {
    std::vector<std::string> echoed;
    log.Verbosity(9);
    log.WriteLog("before the echo", 0);
    // Only writes made after the echo is set reach it. It receives the bare text without the time,
    // and the file still gets every line.
    log.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
    log.WriteLog("header", 0);
    log.WriteLog("detail", 3);
    EXPECT_EQ(echoed, (std::vector<std::string>{"header"}));
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : before the echo\r\n23:59:59 : header\r\n23:59:59 : detail\r\n");
}

TEST_F(Logger, LevelZeroEchoWorksWithoutALogFile) {
    std::vector<std::string> echoed;
    log.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
    // The folder is removed so that no file can open, yet a level-0 line still reaches the echo.
    log.LogPath(dir.file("gone/log"));
    std::filesystem::remove_all(dir.file("gone"));
    log.WriteLog("why the start failed", 0);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(echoed, (std::vector<std::string>{"why the start failed"}));
}

// A session log file stops growing at its size limit or when the free space
// of its disk runs low, says so once (as its last line, and through the
// level-0 echo), and the program goes on; the next file starts afresh.
TEST_F(Logger, AFileStopsAtItsSizeLimitOrLowFreeSpaceAndSaysSoOnce) {
    struct Case {
        const char* name;
        bool background;
        bool lowSpace;  // else the size limit
    } cases[] = {
        {"size limit", false, false},
        {"size limit, written in the background", true, false},
        {"low free space", false, true},
        {"low free space, written in the background", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases start two days apart because each one also moves the clock a day forward, so every
        // case writes into its own files.
        clock.Set(DateTime::fromParts(2024, 3, 1, 12, 0, 0).addDays(2 * static_cast<int>(&c - cases)));
        ZEPLoggerTXT bounded(clock);
        bounded.LogPath(dir.file("log"));
        bounded.Enabled(true);
        bounded.Verbosity(9);
        bounded.WriteInBackground(c.background);
        // The fake free-space probe reports 1 GiB until a low-space case lowers it.
        std::uint64_t free = 1ull << 30;
        bounded.FreeSpaceProbe([&free, this](const std::string& folder) -> std::optional<std::uint64_t> {
            EXPECT_EQ(folder, dir.file("log"));
            return free;
        });
        bounded.MaxFileBytes(1 << 20);
        std::vector<std::string> echoed;
        bounded.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
        // 87 characters, plus the 11 of "HH:MM:SS : ", plus CRLF, makes 100 bytes per line.
        const std::string line(87, 'x');  // 100 bytes with the time and the line end
        for (int written = 0; written < 12000; ++written) {
            // 10 MB is below the 64 MB threshold named in the notice.
            if (c.lowSpace && written == 4000) free = 10 << 20;
            bounded.WriteLog(line, 5);
        }
        bounded.Flush();
        const std::string file = bounded.CurrentFile();
        const std::string notice =
            "The session log " + file + " stops here: " +
            (c.lowSpace ? std::string("the file system holding it has less than 64 MB free")
                        : std::string("it has reached its size limit of 1 MB (OPTIONS\\LOG_MAX_MB)")) +
            ". The program goes on without it.";
        // The echo received exactly one notice even though thousands of lines were dropped after
        // it.
        EXPECT_EQ(echoed, std::vector<std::string>{notice});
        const std::vector<std::string> lines = LogLines(file);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), notice);
        // Apart from the final notice, every line in the file is a data line.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), static_cast<long>(lines.size() - 1));
        if (c.lowSpace) {
            // Looked at every 256 kB: the lines up to the next look after the space ran low.
            EXPECT_GE(lines.size() - 1, 4000u);
            // Free space is checked every 256 kB, which is 262144 / 100 = 2621.44 lines, so at
            // most 2622 lines land after the drop.
            EXPECT_LT(lines.size() - 1, 4000u + 2622u);
        } else {
            // The stop comes early enough that the notice, which names the file, fits below 1 MiB.
            // The expected count reserves the path length plus 256 bytes before dividing by 100
            // bytes per line.
            EXPECT_EQ(lines.size() - 1, ((1u << 20) - file.size() - 256u) / 100u);
            EXPECT_LE(ReadText(file).size(), 1u << 20);
        }

        // The next day's file takes lines again.
        free = 1ull << 30;
        // A new day opens a new file that takes lines again. The count check below shows the
        // notice was not repeated.
        clock.Advance(24 * 3600);
        bounded.WriteLog("a new day", 0);
        bounded.Flush();
        EXPECT_NE(bounded.CurrentFile(), file);
        EXPECT_EQ(LogLines(bounded.CurrentFile()).back(), "a new day");
        EXPECT_EQ(std::count(echoed.begin(), echoed.end(), notice), 1);
    }
}

// A write that fails (here the file-size limit of `ulimit -f`, with SIGXFSZ
// ignored as the programs do) stops the file, said once on the echo; the
// caller goes on. In a child process, whose limit does not touch the test's
// own files.
TEST_F(Logger, AFailedWriteStopsTheFileAndIsSaidOnce) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "at once");
        const std::string report = dir.file(background ? "background.txt" : "foreground.txt");
        const std::string folder = dir.file(background ? "log-b" : "log-f");
        // Flushed before `fork` so that buffered output is not written twice, once by each
        // process.
        std::fflush(stdout);
        std::fflush(stderr);
        // The child lowers its own file-size limit. The parent only waits and reads the report, so
        // its files are unaffected.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ZEPLoggerTXT limited(clock);
            limited.LogPath(folder);
            limited.Enabled(true);
            limited.Verbosity(9);
            limited.WriteInBackground(background);
            std::vector<std::string> echoed;
            limited.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large")
            // instead of killing the process.
            Signals::IgnoreFileSizeSignal();
            rlimit was{};
            ::getrlimit(RLIMIT_FSIZE, &was);
            rlimit limit = was;
            // Only the soft limit is lowered to 8192 bytes, which lets the child restore it later.
            limit.rlim_cur = 8192;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Each line is 89 + 13 = 102 bytes, so the 1000 lines run far past the limit.
            for (int i = 0; i < 1000; ++i) limited.WriteLog(std::string(89, 'y'), 5);
            limited.Flush();
            ::setrlimit(RLIMIT_FSIZE, &was);
            std::string said = limited.CurrentFile() + "\n";
            for (const std::string& e : echoed) said += e + "\n";
            WriteText(report, said);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::vector<std::string> said = TextForms::Split(ReadText(report), "\n");
        // The report splits into three parts: the file path, one notice, and the empty text after
        // the final newline.
        ASSERT_EQ(said.size(), 3u) << ReadText(report);  // the file, one notice, the end
        EXPECT_EQ(said[1], "The session log " + said[0] +
                               " stops here: it cannot be written (File too large). The program goes on without it.");
        EXPECT_LE(ReadText(said[0]).size(), 8192u);
    }
}
