/*
 * Runs a program under test in a child process and collects what it printed. Its stdout and stderr
 * go to files in a scratch folder, stdin comes from /dev/null and it runs in a new session; the
 * files are read back into a CliResult once the child has ended. RunProcess forks, waits and
 * collects in one call. CliProcess forks in its constructor so a test can Signal it while it runs,
 * and Wait collects it. The destructor kills and reaps a child that was never collected and
 * deletes the output files.
 */
#include "app/CliRunner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TestSupport.h"

CliResult RunCliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return RunProcess(X27350_CLI_PATH, args, env);
}

CliResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
    TempDir io;
    const std::string outFile = io.file("out"), errFile = io.file("err");
    CliResult result;
    // Flushed before fork so text still buffered in the test process is not written a second time
    // by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string exe = executable;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        // Any failure in the child ends with _exit(127), which skips the exit handlers and stdio
        // flushing the child inherited from the test process.
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(127);
        if (!freopen("/dev/null", "r", stdin)) _exit(127);
        // "NAME=value" sets a variable, "NAME" alone removes it.
        std::vector<std::string> envCopy = env;
        for (auto& e : envCopy) ::putenv(e.data());
        ::setsid();  // no controlling terminal: the password question cannot be typed
        ::execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so it reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

CliProcess::CliProcess(const std::vector<std::string>& args) : CliProcess(X27350_CLI_PATH, args, {}) {}

CliProcess::CliProcess(const std::string& executable, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    char tmpl[] = "/tmp/x27350-cli-XXXXXX";
    // mkdtemp fills in the X's of tmpl in place; if it fails, the out and err files go straight
    // into /tmp.
    dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    outFile_ = dir_ + "/out";
    errFile_ = dir_ + "/err";
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = ::fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        std::string exe = executable;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen(outFile_.c_str(), "w", stdout) || !freopen(errFile_.c_str(), "w", stderr)) _exit(127);
        if (!freopen("/dev/null", "r", stdin)) _exit(127);
        // "NAME=value" sets a variable, "NAME" alone removes it.
        std::vector<std::string> envCopy = env;
        for (auto& e : envCopy) ::putenv(e.data());
        ::setsid();
        ::execv(exe.c_str(), argv.data());
        _exit(127);
    }
}

CliProcess::~CliProcess() {
    // A child that Wait never collected is killed and reaped here so no zombie is left; after
    // Wait, pid_ is -1 and this is skipped.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::remove(outFile_.c_str());
    std::remove(errFile_.c_str());
    ::rmdir(dir_.c_str());
}

void CliProcess::Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
}

CliResult CliProcess::Wait(int seconds) {
    CliResult result;
    int status = 0;
    for (int i = 0; i < seconds * 20; ++i) {
        // Polls every 50 ms, 20 times per second: Wait(30) tries 600 times, about 30 seconds,
        // before the SIGKILL below.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        ::usleep(50000);
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // On the SIGKILL path WIFEXITED is false, so a process that had to be killed also reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(outFile_);
    result.err = ReadText(errFile_);
    return result;
}
