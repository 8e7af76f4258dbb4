#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

namespace {
// `errFile` receives the service's standard error (what the journal shows);
// empty discards it.
pid_t StartService(const std::string& home, const std::string& commandLine = "NTSERVICE",
                   const std::string& errFile = "") {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("X27350_HOME", home.c_str(), 1);
        const char* err = errFile.empty() ? "/dev/null" : errFile.c_str();
        if (!freopen("/dev/null", "w", stdout) || !freopen(err, "w", stderr)) _exit(127);
        std::string exe = X27350_SERVICE_PATH;
        std::string arg = commandLine;
        char* argv[] = {exe.data(), arg.data(), nullptr};
        ::execv(exe.c_str(), argv);
        _exit(127);
    }
    return pid;
}

std::string ServiceLog(const std::string& home) {
    for (const auto& e : std::filesystem::directory_iterator(home + "/log")) {
        if (e.path().string().find("_ntservice.log") != std::string::npos) return ReadText(e.path());
    }
    return {};
}

bool WaitForLine(const std::string& home, const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (std::filesystem::exists(home + "/log") && ServiceLog(home).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -2;
}
}  // namespace

TEST(ServiceProcess, MinutelyImportAtStartThenEndsOnSigterm) {
    TempDir home;
    std::filesystem::create_directories(home.file("scada"));
    std::filesystem::create_directories(home.file("out"));
    std::string data = "Date,Time,FT1\r\n";
    for (int m = 0; m < 180; ++m) {
        char line[64];
        std::snprintf(line, sizeof line, "03/05/2024,%02d:%02d:00,%d\r\n", m / 60, m % 60, m);
        data += line;
    }
    WriteText(home.file("scada/plant.csv"), data);
    WriteText(home.file("vars.csv"),
              "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\nFT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    const CliResult cfg = RunCliProcess(
        {"--home", home.path(), "config", "CSV\\CSV_INPUT=YES", "CSV\\CSV_OUTPUT=YES",
         "CSV\\CSV_IN_PATH=" + home.path() + "/", "CSV\\CSV_IN_FILENAME=vars.csv",
         "CSV\\CSV_OUT_PATH=" + home.path() + "/out/", "CSV\\CSV_OUT_FILENAME=values.csv",
         "X27350\\SOURCE_DATA_PATH=" + home.file("scada"), "X27350\\DATA\\TIME_COL=2", "X27350\\ARCHIVE=FALSE",
         "X27350\\REMOVE_SOURCEFILE=FALSE", "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY=YES",
         "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03-05-2024 00:00:00"});
    ASSERT_EQ(cfg.exitCode, 0) << cfg.err;

    const pid_t pid = StartService(home.path());
    ASSERT_TRUE(WaitForLine(home.path(), "Going to Sleep mode. Will next wake up at : ", 60))
        << ServiceLog(home.path());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 30), 0);
    const std::string log = ServiceLog(home.path());
    EXPECT_NE(log.find("Import was successful."), std::string::npos) << log;
    EXPECT_NE(log.find("Service is ending on request (SIGTERM)."), std::string::npos) << log;
    const std::string out = ReadText(home.file("out/values.csv"));
    EXPECT_NE(out.find("\"2024/3/5 2:00\",\"2024/3/5 2:59\",\"FT1\",\"149.5\""), std::string::npos) << out;
    EXPECT_NE(ReadText(home.file("x27350.log_handle")).find("_ntservice.log"), std::string::npos);
    // The last run moved on: the next run starts where this one ended.
    const CliResult shown = RunCliProcess({"--home", home.path(), "config"});
    EXPECT_EQ(shown.out.find("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN : 03-05-2024 00:00:00"), std::string::npos);
}

TEST(ServiceProcess, UnreadableConfigurationExitsNonZeroWithSilentBox) {
    TempDir home, io;
    WriteText(home.file("x27350.xml"), "<not-closed");
    const pid_t pid = StartService(home.path(), "ntservice", io.file("err"));
    EXPECT_EQ(WaitExit(pid, 30), 1);
    const std::string log = ServiceLog(home.path());
    EXPECT_NE(log.find("SILENT ZEPMSGBOX"), std::string::npos);
    const std::string prompt = "PROMPT= Unable to read configuration at " + home.file("x27350.xml");
    EXPECT_NE(log.find(prompt), std::string::npos);
    // The journal sees the same reason, and the log file has no more lines than before.
    const std::string err = ReadText(io.file("err"));
    EXPECT_NE(err.find(prompt + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("the service did not start"), std::string::npos) << err;
    EXPECT_EQ(log.find("PROMPT=", log.find(prompt) + 1), std::string::npos);
}

TEST(ServiceProcess, LevelZeroLinesReachStandardErrorWithoutTimeStamps) {
    TempDir home, io;
    WriteText(home.file("x27350.xml"), "<not-closed");
    const pid_t pid = StartService(home.path(), "NTSERVICE", io.file("err"));
    ASSERT_EQ(WaitExit(pid, 30), 1);
    const std::string err = ReadText(io.file("err"));
    EXPECT_EQ(err.rfind("Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV\n", 0), 0u) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos);
    EXPECT_NE(ServiceLog(home.path()).find(" : Korvan_Velm_X27350_Interface version 8.0.3 (Build I20220502)\r\n"),
              std::string::npos);
}

TEST(ServiceProcess, UnwritableProgramFolderIsExplainedOnStandardError) {
    // A file where the folder should be: refused whoever runs the test, root included.
    TempDir dir, io;
    WriteText(dir.file("home"), "not a folder");
    const pid_t pid = StartService(dir.file("home"), "NTSERVICE", io.file("err"));
    EXPECT_EQ(WaitExit(pid, 30), 1);
    const std::string err = ReadText(io.file("err"));
    EXPECT_NE(err.find(dir.file("home")), std::string::npos) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

TEST(ServiceProcess, OtherCommandLinesAreInteractive) {
    const pid_t pid = StartService("/nonexistent", "NTSERVICE-X");
    EXPECT_EQ(WaitExit(pid, 30), 2);
}
