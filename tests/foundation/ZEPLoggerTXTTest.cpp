#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ZEPLoggerTXT.h"
#include "support/TestSupport.h"

namespace {
struct Logger : ::testing::Test {
    Logger() : clock(DateTime::fromParts(2024, 3, 1, 23, 59, 59)), log(clock) {
        log.LogPath(dir.file("log"));
        log.Postfix("_interactive");
        log.Enabled(true);
        log.BufferLength(1);
    }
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
    log.WriteLog("x", 5);
    ASSERT_TRUE(log.IsOpen());  // opened although nothing was written
    EXPECT_EQ(ReadText(log.CurrentFile()), "");
    EXPECT_EQ(log.CurrentFile(), dir.file("log") + "/03_01_2024__23_59_59_interactive.log");
    log.Verbosity(5);
    log.WriteLog("x", 5);
    log.Verbosity(0);
    log.WriteLog("clamped low", -1);
    log.Verbosity(8);
    log.WriteLog("clamped high", 42);  // level 9 > 8: dropped
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : x\r\n23:59:59 : clamped low\r\n");
}

TEST_F(Logger, DisabledWritesNothing) {
    log.Enabled(false);
    log.WriteLog("x", 0);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(Files().empty());
}

TEST_F(Logger, MidnightStartsNewFileNamingTheOld) {
    log.LogHandleAssertion(true);
    log.HandleFilePath(dir.file("x27350.log_handle"));
    log.WriteLog("before", 0);
    const std::string first = log.CurrentFile();
    clock.Set(DateTime::fromParts(2024, 3, 2, 0, 0, 3));
    log.WriteLog("after", 0);
    ASSERT_NE(log.CurrentFile(), first);
    EXPECT_EQ(ReadText(first), "23:59:59 : before\r\n");
    EXPECT_EQ(ReadText(log.CurrentFile()),
              "00:00:03 : Previous log file for this session = " + first + "\r\n00:00:03 : after\r\n");
    EXPECT_EQ(ReadText(dir.file("x27350.log_handle")), log.CurrentFile() + "\r\n");
}

TEST_F(Logger, UnwritableFolderLeavesLoggingOffAndRetries) {
    log.LogPath(dir.file("missing/deeper"));
    std::filesystem::remove_all(dir.file("missing"));
    log.WriteLog("lost", 0);
    EXPECT_FALSE(log.IsOpen());
    std::filesystem::create_directories(dir.file("missing/deeper"));
    log.WriteLog("kept", 0);
    EXPECT_TRUE(log.IsOpen());
}

TEST_F(Logger, SweepRemovesOldFilesOncePerHour) {
    clock.Set(DateTime::fromParts(2024, 3, 20, 10, 30, 0));
    const std::string folder = dir.file("log");
    WriteText(folder + "/old1.log", std::string(400000, 'a'));
    WriteText(folder + "/old2.txt", std::string(300000, 'b'));
    WriteText(folder + "/old3", std::string(300000, 'c'));
    WriteText(folder + "/young.log", "y");
    const DateTime now = clock.Now();
    SetFileTime(folder + "/old1.log", now.addDays(-7).addSeconds(-1));
    SetFileTime(folder + "/old2.txt", now.addDays(-30));
    SetFileTime(folder + "/old3", now.addDays(-8));
    SetFileTime(folder + "/young.log", now.addDays(-7).addSeconds(3600));

    log.LSM_Init(3);  // raised to 7
    log.LSM_Run();
    const std::string text = ReadText(log.CurrentFile());
    EXPECT_NE(text.find("Logs in '" + folder + "' will be removed after they are older than 7 days."),
              std::string::npos);
    EXPECT_NE(text.find("Removed 3 logs. Freed 976.56 kB of disk space."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder + "/young.log"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/old1.log"));

    // Same clock hour: no second sweep.
    WriteText(folder + "/old4", "z");
    SetFileTime(folder + "/old4", now.addDays(-9));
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
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : [Log Verbosity is set to 4, Log Date is 03/01/2024]\r\n");
}

TEST_F(Logger, LevelZeroEchoTakesOnlyLevelZeroAndLeavesTheFileAlone) {
    std::vector<std::string> echoed;
    log.Verbosity(9);
    log.WriteLog("before the echo", 0);
    log.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
    log.WriteLog("header", 0);
    log.WriteLog("detail", 3);
    EXPECT_EQ(echoed, (std::vector<std::string>{"header"}));
    EXPECT_EQ(ReadText(log.CurrentFile()), "23:59:59 : before the echo\r\n23:59:59 : header\r\n23:59:59 : detail\r\n");
}

TEST_F(Logger, LevelZeroEchoWorksWithoutALogFile) {
    std::vector<std::string> echoed;
    log.LevelZeroEcho([&echoed](const std::string& t) { echoed.push_back(t); });
    log.LogPath(dir.file("gone/log"));
    std::filesystem::remove_all(dir.file("gone"));
    log.WriteLog("why the start failed", 0);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(echoed, (std::vector<std::string>{"why the start failed"}));
}
