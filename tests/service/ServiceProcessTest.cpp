/*
 * Tests that run the built service program as a child process, its home folder given through
 * X27350_HOME, and then check its session log, standard error, exit status and notification
 * messages. StartService forks and execs the program with a single argument. WaitForLine polls the
 * first _ntservice.log file under the home's log folder, and WaitExit collects the exit status or
 * kills a child that takes too long. NotifySocket stands in for the service manager's notification
 * socket. Configuration is written beforehand through the command-line program, so each service
 * starts from a readable folder or from one set up to fail.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/CliRunner.h"
#include "app/DemoHome.h"
#include "support/TestSupport.h"

namespace {
// `errFile` receives the service's standard error (what the journal shows);
// empty discards it. `env` is set in the service's environment; a
// WATCHDOG_PID given as "self" is the service's own process id, as systemd
// sets it.
pid_t StartService(const std::string& home, const std::string& commandLine = "NTSERVICE",
                   const std::string& errFile = "", const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // Buffered output is flushed before fork so the child does not inherit unwritten test output
    // and write a second copy of it.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("X27350_HOME", home.c_str(), 1);
        for (const auto& [name, value] : env) {
            // This is replaced in the child after fork, so the pid is that of the process that
            // then execs the service, which is what systemd sets.
            const std::string v = name == "WATCHDOG_PID" && value == "self" ? std::to_string(::getpid()) : value;
            ::setenv(name.c_str(), v.c_str(), 1);
        }
        const char* err = errFile.empty() ? "/dev/null" : errFile.c_str();
        // Standard output is discarded. If either stream cannot be reopened, the child exits 127,
        // the same status as a failed exec.
        if (!freopen("/dev/null", "w", stdout) || !freopen(err, "w", stderr)) _exit(127);
        std::string exe = X27350_SERVICE_PATH;
        std::string arg = commandLine;
        // argv is built from mutable strings because execv takes char*. argv[0] is the program
        // path.
        char* argv[] = {exe.data(), arg.data(), nullptr};
        ::execv(exe.c_str(), argv);
        _exit(127);
    }
    return pid;
}

std::string ServiceLog(const std::string& home) {
    // Only the first path containing _ntservice.log is read, in directory order, and an empty
    // result means there is none. The iterator throws if home/log is missing, which is why
    // WaitForLine checks for it first.
    for (const auto& e : std::filesystem::directory_iterator(home + "/log")) {
        if (e.path().string().find("_ntservice.log") != std::string::npos) return ReadText(e.path());
    }
    return {};
}

bool WaitForLine(const std::string& home, const std::string& text, int seconds) {
    // Checks every 100 ms, so it makes seconds times ten attempts and returns false if the text
    // never appears.
    for (int i = 0; i < seconds * 10; ++i) {
        if (std::filesystem::exists(home + "/log") && ServiceLog(home).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A datagram socket of the test's own in place of systemd's notification
// socket (NOTIFY_SOCKET): what the service sends, one message at a time.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A failed socket, or a path too long for sun_path, leaves Bound false.
        if (fd_ < 0 || path.size() >= sizeof addr.sun_path) return;
        // Copies the terminating NUL as well; the length check leaves room for it.
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;
    bool Bound() const { return bound_; }
    const std::string& Path() const { return path_; }
    // The next message; nothing once `until` has passed.
    std::optional<std::string> Next(std::chrono::steady_clock::time_point until) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            // The remaining time is recomputed on each pass, so poll time-outs, interruptions and
            // failed receives all retry until the deadline.
            if (left.count() < 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            // One millisecond is added so that a remainder truncated to 0 still waits instead of
            // spinning.
            if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Each recv returns one whole datagram, which is one notification message.
            if (n >= 0) return std::string(buffer, static_cast<size_t>(n));
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        int status = 0;
        // Returns the exit code if the child exited normally, and -1 if it ended any other way.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // -2 marks a time-out. The child is killed and reaped so it does not outlive the test.
    return -2;
}
}  // namespace

TEST(ServiceProcess, MinutelyImportAtStartThenEndsOnSigterm) {
    TempDir home;
    std::filesystem::create_directories(home.file("scada"));
    std::filesystem::create_directories(home.file("out"));
    std::string data = "Date,Time,FT1\r\n";
    // 180 minutes of readings from 00:00, each value equal to its minute number, so hourly
    // averages are easy to check.
    for (int m = 0; m < 180; ++m) {
        char line[64];
        std::snprintf(line, sizeof line, "03/05/2024,%02d:%02d:00,%d\r\n", m / 60, m % 60, m);
        data += line;
    }
    WriteText(home.file("scada/plant.csv"), data);
    WriteText(home.file("vars.csv"),
              "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\nFT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The input folder, the variable list and the output all sit in the temporary home. The last
    // run starts at midnight of the data's day, so the first wake-up has whole hours to import.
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
    // SIGTERM ends the service with exit status 0 and a log line that names the signal.
    EXPECT_EQ(WaitExit(pid, 30), 0);
    const std::string log = ServiceLog(home.path());
    EXPECT_NE(log.find("Import was successful."), std::string::npos) << log;
    EXPECT_NE(log.find("Service is ending on request (SIGTERM)."), std::string::npos) << log;
    const std::string out = ReadText(home.file("out/values.csv"));
    // The 02:00 to 02:59 hour holds the values 120 to 179, whose average is (120+179)/2 = 149.5.
    EXPECT_NE(out.find("\"2024/3/5 2:00\",\"2024/3/5 2:59\",\"FT1\",\"149.5\""), std::string::npos) << out;
    // The handle file in the home folder names the session log; the status command reads the log
    // through it.
    EXPECT_NE(ReadText(home.file("x27350.log_handle")).find("_ntservice.log"), std::string::npos);
    // The last run moved on: the next run starts where this one ended.
    const CliResult shown = RunCliProcess({"--home", home.path(), "config"});
    // The configuration listing no longer shows DEFAULT_LAST_RUN with its starting value, so the
    // service saved a later one.
    EXPECT_EQ(shown.out.find("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN : 03-05-2024 00:00:00"), std::string::npos);
}

TEST(ServiceProcess, UnreadableConfigurationExitsNonZeroWithSilentBox) {
    TempDir home, io;
    // An unclosed element makes the configuration unreadable. The lower-case command line
    // ntservice is still taken as service mode, since the exit is 1, not the 2 of other command
    // lines.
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
    // No second PROMPT= line follows the first, so the reason is logged only once.
    EXPECT_EQ(log.find("PROMPT=", log.find(prompt) + 1), std::string::npos);
}

TEST(ServiceProcess, LevelZeroLinesReachStandardErrorWithoutTimeStamps) {
    TempDir home, io;
    WriteText(home.file("x27350.xml"), "<not-closed");
    const pid_t pid = StartService(home.path(), "NTSERVICE", io.file("err"));
    ASSERT_EQ(WaitExit(pid, 30), 1);
    const std::string err = ReadText(io.file("err"));
    // Standard error starts with the banner, ending in a plain \n with no time stamp. The log file
    // gets the time-stamped version line ending in CRLF.
    EXPECT_EQ(err.rfind("Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV\n", 0), 0u) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos);
    EXPECT_NE(ServiceLog(home.path()).find(" : Korvan_Velm_X27350_Interface version 8.0.3 (Build I20220502)\r\n"),
              std::string::npos);
}

TEST(ServiceProcess, UnwritableProgramFolderIsExplainedOnStandardError) {
    // A file where the folder should be: refused whoever runs the test, root included.
    TempDir dir, io;
    WriteText(dir.file("home"), "not a folder");
    // The home path is an existing file, so creating anything under it fails with "Not a
    // directory", and the service reports that together with the path.
    const pid_t pid = StartService(dir.file("home"), "NTSERVICE", io.file("err"));
    EXPECT_EQ(WaitExit(pid, 30), 1);
    const std::string err = ReadText(io.file("err"));
    EXPECT_NE(err.find(dir.file("home")), std::string::npos) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

TEST(ServiceProcess, OtherCommandLinesAreInteractive) {
    // Any other command line exits 2, even though the home folder does not exist.
    const pid_t pid = StartService("/nonexistent", "NTSERVICE-X");
    EXPECT_EQ(WaitExit(pid, 30), 2);
}

// Started by systemd (Type=notify, WatchdogSec=): READY=1 once started, a
// status line after the wake-up's import, WATCHDOG=1 at half the time-out
// while it waits (the loop's tick is a minute), STOPPING=1 on SIGTERM.
TEST(ServiceProcess, TellsTheServiceManagerItsStateThroughTheNotifySocket) {
    DemoHome demo;
    ASSERT_EQ(demo.configured.exitCode, 0) << demo.configured.err;
    const CliResult cfg = demo.Config({"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY=YES",
                                       "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE=10",
                                       "OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE=YES",
                                       "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03-04-2024 00:00:00"});
    ASSERT_EQ(cfg.exitCode, 0) << cfg.err;
    // The socket lives in the demo folder, whose path must fit in sun_path for the bind to
    // succeed.
    NotifySocket socket(demo.dir.file("notify"));
    ASSERT_TRUE(socket.Bound()) << std::strerror(errno);

    const pid_t pid =
        StartService(demo.dir.path(), "NTSERVICE", "",
                     {{"NOTIFY_SOCKET", socket.Path()}, {"WATCHDOG_USEC", "300000"}, {"WATCHDOG_PID", "self"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> got;
    // Up to the status after the import, and two watchdog pings after it.
    int pingsAfterStatus = -1;
    // Reading stops once two pings have followed the first last-import status, or at the shared 30
    // s deadline.
    while (pingsAfterStatus < 2) {
        const auto message = socket.Next(deadline);
        if (!message) break;
        got.push_back(*message);
        if (message->rfind("STATUS=last import ", 0) == 0) pingsAfterStatus = 0;
        if (*message == "WATCHDOG=1" && pingsAfterStatus >= 0) ++pingsAfterStatus;
    }
    ::kill(pid, SIGTERM);
    // After SIGTERM, reads until STOPPING=1 under the same deadline. If no message arrives, Next
    // returns nothing and the loop ends.
    for (auto message = socket.Next(deadline); message; message = socket.Next(deadline)) {
        got.push_back(*message);
        if (*message == "STOPPING=1") break;
    }
    EXPECT_EQ(WaitExit(pid, 30), 0);
    std::string all;
    for (const auto& m : got) all += m + "\n";

    ASSERT_GE(pingsAfterStatus, 2) << all << ServiceLog(demo.dir.path());
    ASSERT_FALSE(got.empty());
    // READY=1 comes before any status or ping, and STOPPING=1 comes last.
    EXPECT_EQ(got.front(), "READY=1") << all;
    EXPECT_EQ(got.back(), "STOPPING=1") << all;
    const auto status = std::find_if(got.begin(), got.end(),
                                     [](const std::string& m) { return m.rfind("STATUS=last import ", 0) == 0; });
    ASSERT_NE(status, got.end()) << all;
    // "STATUS=last import " is 19 characters, so substr(19, 5) takes the HH:MM that follows it.
    // The importing-since status carrying that time must come earlier.
    EXPECT_LT(std::find(got.begin(), got.end(), "STATUS=importing since " + status->substr(19, 5)), status) << all;
    // "last import HH:MM: complete, N values; next import HH:MM", N > 0.
    EXPECT_NE(status->find(": complete, "), std::string::npos) << all;
    // A count of 0 would mean the demo data produced no values.
    EXPECT_EQ(status->find(": complete, 0 values"), std::string::npos) << all;
    EXPECT_NE(status->find(" values; next import "), std::string::npos) << all;
}
