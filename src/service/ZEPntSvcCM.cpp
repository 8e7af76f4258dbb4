/*
 * Reads and controls a systemd unit by running systemctl as a child process and parsing what it
 * prints. SystemdServiceManager turns the properties from "systemctl show" into a UnitState, and
 * turns a refused control into readable text. ZEPntSvcCM maps a service name to a unit name and a
 * UnitState to a state text. Each of its four controls becomes a systemctl verb. A call that names
 * a computer never reaches systemctl.
 */
#include "service/ZEPntSvcCM.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {
// Runs a program with arguments (no shell), returning its exit status and output.
int RunProgram(const std::vector<std::string>& args, std::string& output) {
    // The child's stdout and stderr share this one pipe, so the captured output mixes normal and
    // error text.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        // The exit status 127 after a failed exec is what Control reports as "could not be run".
        // _exit skips the atexit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    ::close(fds[1]);
    std::array<char, 4096> buf{};
    ssize_t n;
    while ((n = ::read(fds[0], buf.data(), buf.size())) > 0) output.append(buf.data(), static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same as a pipe or fork failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the value after "name=" on the first line that starts with it, and "" when no line does.
// "ActiveState=active" gives "active", and a property shown with an empty value also gives "".
std::string Property(const std::string& text, const std::string& name) {
    const std::string key = name + "=";
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}
}  // namespace

IServiceManager::UnitState SystemdServiceManager::Query(const std::string& unit) {
    UnitState s;
    std::string out;
    const int rc =
        RunProgram({"systemctl", "show", "--no-pager", "-p", "LoadState,ActiveState,FreezerState", unit}, out);
    // An empty LoadState counts as an unreachable manager even when systemctl exits with 0.
    if (rc != 0 || Property(out, "LoadState").empty()) {
        s.managerReachable = false;  // no systemctl, or no systemd running
        return s;
    }
    const std::string load = Property(out, "LoadState");
    if (load == "not-found") {
        s.unitFound = false;
        return s;
    }
    s.activeState = Property(out, "ActiveState");
    s.freezerState = Property(out, "FreezerState");
    // A unit known to systemd but without an ActiveState counts as a failed query.
    s.queryFailed = s.activeState.empty();
    return s;
}

std::string SystemdServiceManager::Control(const std::string& verb, const std::string& unit) {
    std::string out;
    const int rc = RunProgram({"systemctl", "--no-block", verb, unit}, out);
    if (rc == 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    if (!out.empty()) return out;
    // 127 comes from a failed exec; a negative status comes from a pipe, fork or signal failure.
    return rc == 127 || rc < 0 ? "systemctl could not be run"
                               : "systemctl " + verb + " " + unit + " failed (exit status " + std::to_string(rc) + ")";
}

std::string ZEPntSvcCM::UnitName(const std::string& service) {
    // "zep" becomes "zep.service" and "zep.timer" stays as it is. Any dot counts as a suffix, so
    // "my.app" is also kept unchanged.
    return service.find('.') == std::string::npos ? service + ".service" : service;
}

// The checks run in order: reachability, existence, the query, then the freezer state before the
// active state. A frozen unit that is active therefore shows "Paused", and an unlisted active
// state gives "".
std::string ZEPntSvcCM::StateText(const IServiceManager::UnitState& s) {
    if (!s.managerReachable) return "ERROR: Unable to connect to service manager!";
    if (!s.unitFound) return "ERROR: Service not found!";
    if (s.queryFailed) return "ERROR: Unable to get status!";
    if (s.freezerState == "frozen") return "Paused";
    if (s.freezerState == "freezing") return "Pause Pending";
    if (s.freezerState == "thawing") return "Continue Pending";
    if (s.activeState == "active" || s.activeState == "reloading") return "Running";
    if (s.activeState == "inactive" || s.activeState == "failed") return "Stopped";
    if (s.activeState == "activating") return "Start Pending";
    if (s.activeState == "deactivating") return "Stop Pending";
    return "";
}

std::string ZEPntSvcCM::ServiceStatus(const std::string& computer, const std::string& service) {
    // Any non-empty computer name gives the connection error without running a query.
    if (!computer.empty()) return "ERROR: Unable to connect to service manager!";
    return StateText(manager_->Query(UnitName(service)));
}

std::string ZEPntSvcCM::Control(const std::string& verb, const std::string& computer, const std::string& service) {
    // Refused without running systemctl, and in a wording other than the state text's.
    if (!computer.empty()) return "Unable to connect to service manager";
    return manager_->Control(verb, UnitName(service));
}

// Pause and continue map to systemd's freeze and thaw of the unit.
std::string ZEPntSvcCM::vbPauseService(const std::string& c, const std::string& s) { return Control("freeze", c, s); }
std::string ZEPntSvcCM::vbContinueService(const std::string& c, const std::string& s) { return Control("thaw", c, s); }
std::string ZEPntSvcCM::vbStartService(const std::string& c, const std::string& s) { return Control("start", c, s); }
std::string ZEPntSvcCM::vbStopService(const std::string& c, const std::string& s) { return Control("stop", c, s); }
