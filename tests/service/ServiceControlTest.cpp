/*
 * Tests for service control and status reporting, run against a fake service manager that records
 * each query and control call and replies with a preset unit state or refusal text. ZEPntSvcCM
 * turns the unit state into status texts and sends control verbs for the unit name with .service
 * added. ZEPntSvcWatcher adds checks before control and reads the session log named in a handle
 * file. RunStatusCommand prints the state and the log tail and returns an exit status. Most cases
 * build a fresh fake; the others change the shared fake's state between calls.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/StatusCommand.h"
#include "service/ZEPntSvcWatcher.h"
#include "support/ProcessFixture.h"

namespace {
// Query and Control both record the call as verb plus unit, so tests can check the exact order of
// calls and the unit names sent.
class FakeManager : public IServiceManager {
public:
    // Every Query returns this unchanged. Tests set it with brace lists in the field order
    // reachable, found, failed, active state, freezer state.
    UnitState state;
    std::vector<std::string> calls;
    UnitState Query(const std::string& unit) override {
        calls.push_back("query " + unit);
        return state;
    }
    std::string Control(const std::string& verb, const std::string& unit) override {
        calls.push_back(verb + " " + unit);
        // Returns the refusal text, which is empty unless a test sets it. The callers pass it on
        // as the control's result.
        return refusal;
    }
    std::string refusal;
};
// The process of an instance whose service is x27350, the program folder
// being the test's folder.
struct StatusCommand : ProcessFixture, ::testing::Test {
    // The instance's service name is x27350, so status is asked for that unit. The handle file
    // x27350.log_handle is looked for in the program folder, which is the test's folder.
    StatusCommand() {
        Set("OPTIONS\\INSTANCE_SERVICE_NAME", "x27350");
        pw.programFolder = dir.path();
        pw.exeName = "x27350";
    }
};
}  // namespace

TEST(ServiceControl, StateTexts) {
    struct Case {
        std::string active, freezer;
        bool reachable, found, failed;
        const char* text;
    } cases[] = {
        {"active", "running", true, true, false, "Running"},
        {"inactive", "running", true, true, false, "Stopped"},
        {"failed", "", true, true, false, "Stopped"},
        {"activating", "running", true, true, false, "Start Pending"},
        {"deactivating", "running", true, true, false, "Stop Pending"},
        {"active", "frozen", true, true, false, "Paused"},
        {"active", "freezing", true, true, false, "Pause Pending"},
        {"active", "thawing", true, true, false, "Continue Pending"},
        {"weird", "", true, true, false, ""},
        {"", "", false, true, false, "ERROR: Unable to connect to service manager!"},
        {"", "", true, false, false, "ERROR: Service not found!"},
        {"", "", true, true, true, "ERROR: Unable to get status!"},
    };
    // The active state picks the text unless the freezer state is frozen, freezing or thawing.
    // Connection, lookup and query failures each have their own error text. An unknown active
    // state gives an empty string.
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeManager>();
        fake->state = {c.reachable, c.found, c.failed, c.active, c.freezer};
        ZEPntSvcCM cm(fake);
        EXPECT_EQ(cm.ServiceStatus("", "x27350"), c.text) << c.active << "/" << c.freezer;
        // A bare name is queried as the name plus .service.
        EXPECT_EQ(fake->calls.front(), "query x27350.service");
    }
    auto fake = std::make_shared<FakeManager>();
    ZEPntSvcCM cm(fake);
    cm.vbStartService("", "x27350");
    // A name that already ends in .service is not extended a second time.
    cm.vbStopService("", "x27350.service");
    cm.vbPauseService("", "x27350");
    cm.vbContinueService("", "x27350");
    // A non-empty host other than this computer leads to no call at all, and its status is the
    // connection error.
    cm.vbStartService("other-host", "x27350");  // only this computer
    // Pause and continue are sent as freeze and thaw.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"start x27350.service", "stop x27350.service",
                                                     "freeze x27350.service", "thaw x27350.service"}));
    EXPECT_EQ(cm.ServiceStatus("other-host", "x27350"), "ERROR: Unable to connect to service manager!");
}

TEST(ServiceWatcher, InitMessages) {
    auto fake = std::make_shared<FakeManager>();
    ZEPntSvcWatcher w("/nonexistent", std::make_shared<ZEPntSvcCM>(fake));
    std::string err;
    // InitServiceControl refuses until Init has run.
    EXPECT_FALSE(w.InitServiceControl("x27350", err));
    EXPECT_EQ(err, "General Init must be performed before calling InitServiceControl()");
    w.Init();
    // The service name is trimmed. Spaces alone count as empty, and " x27350 " is reported as
    // x27350.
    EXPECT_FALSE(w.InitServiceControl("   ", err));
    EXPECT_EQ(err, "Empty service name provided");
    fake->state.unitFound = false;
    EXPECT_FALSE(w.InitServiceControl(" x27350 ", err));
    EXPECT_EQ(err, "Service not found (x27350)");
    fake->state = {false, true, false, "", ""};
    EXPECT_FALSE(w.InitServiceControl("x27350", err));
    EXPECT_EQ(err, "Unable to connect to service manager");
    fake->state = {true, true, false, "active", "running"};
    EXPECT_TRUE(w.InitServiceControl("x27350", err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(w.Status(), "Running");
    // A control the system refuses comes back with the system's reason.
    EXPECT_EQ(w.StopNTservice(), "");
    fake->refusal = "Failed to stop x27350.service: Access denied";
    // The fake returns the same refusal for any verb, so the stop wording here comes from the
    // fake, not from StartNTservice.
    EXPECT_EQ(w.StartNTservice(), "Failed to stop x27350.service: Access denied");
}

TEST(ServiceWatcher, LogTailNewestFirst) {
    TempDir dir;
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n10:00:02 : third\r\n");
    // The handle file holds the log path with leading spaces and a trailing CRLF, which
    // LastLogFilePath trims.
    WriteText(dir.file("x27350.log_handle"), "  " + dir.file("svc.log") + "\r\n");
    ZEPntSvcWatcher w(dir.file("x27350.log_handle"));
    EXPECT_EQ(w.LastLogFilePath(), dir.file("svc.log"));
    // RefreshLog starts with a CRLF and lists the lines newest first, each ending in CRLF.
    EXPECT_EQ(w.RefreshLog(4096), "\r\n10:00:02 : third\r\n10:00:01 : second\r\n10:00:00 : first\r\n");
    // Only the end of the file: the oldest, cut line is at the bottom.
    EXPECT_EQ(w.RefreshLog(25), "\r\n10:00:02 : third\r\necond\r\n");

    // 10000 bytes with no line break, more than the 4096 asked for.
    std::string big;
    while (big.size() < 10000) big += "x";
    WriteText(dir.file("svc.log"), big);
    EXPECT_EQ(w.RefreshLog(4096).size(), 4096u + 2);  // bytes 5905 to 10000, one line

    // A missing handle file gives an empty path and an empty tail rather than an error.
    ZEPntSvcWatcher none(dir.file("missing.log_handle"));
    EXPECT_EQ(none.LastLogFilePath(), "");
    EXPECT_EQ(none.RefreshLog(4096), "");
}

TEST(ServiceWatcher, RefreshPeriods) {
    // StatusRefreshSeconds keeps the period within 1 to 99: 0 becomes 1, 500 becomes 99, and text
    // that is not a number gives 99. WholeNumber falls back to its given default for non-numbers.
    EXPECT_EQ(ZEPntSvcWatcher::StatusRefreshSeconds("0"), 1);
    EXPECT_EQ(ZEPntSvcWatcher::StatusRefreshSeconds("500"), 99);
    EXPECT_EQ(ZEPntSvcWatcher::StatusRefreshSeconds("abc"), 99);
    EXPECT_EQ(ZEPntSvcWatcher::StatusRefreshSeconds("5"), 5);
    EXPECT_EQ(ZEPntSvcWatcher::WholeNumber("4096", 1), 4096);
    EXPECT_EQ(ZEPntSvcWatcher::WholeNumber("x", 7), 7);
}

TEST_F(StatusCommand, StateAndTail) {
    auto fake = std::make_shared<FakeManager>();
    fake->state = {true, true, false, "active", "running"};
    std::ostringstream out, err;
    // A running unit gives status 0. Without a handle file, the output says there is no session
    // log yet and names the handle file it looked for.
    EXPECT_EQ(RunStatusCommand(pw, 0, out, err, std::make_shared<ZEPntSvcCM>(fake)), 0);
    EXPECT_EQ(out.str(), "Service x27350: Running\nNo service session log yet (x27350.log_handle not found).\n");
    EXPECT_EQ(err.str(), "");

    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n");
    WriteText(dir.file("x27350.log_handle"), dir.file("svc.log") + "\r\n");
    fake->state = {false, true, false, "", ""};
    std::ostringstream out2, err2;
    // An unreachable manager gives N/A and status 4, with the reason on the error stream. The log
    // tail is still printed, newest first, without the leading blank line or carriage returns.
    EXPECT_EQ(RunStatusCommand(pw, 0, out2, err2, std::make_shared<ZEPntSvcCM>(fake)), 4);
    EXPECT_EQ(out2.str(),
              "Service x27350: N/A\nSession log: " + dir.file("svc.log") + "\n10:00:01 : second\n10:00:00 : first\n");
    EXPECT_EQ(err2.str(), "The state of service x27350 is unknown: Unable to connect to service manager\n");
}

// The statuses of `systemctl is-active`: 0 active, 3 not active, 4 unknown.
TEST_F(StatusCommand, ExitStatusFollowsTheUnitState) {
    struct Case {
        IServiceManager::UnitState state;
        int status;
    } cases[] = {
        {{true, true, false, "active", "running"}, 0},
        {{true, true, false, "reloading", "running"}, 0},
        {{true, true, false, "active", "frozen"}, 0},
        {{true, true, false, "inactive", "running"}, 3},
        {{true, true, false, "failed", "running"}, 3},
        {{true, true, false, "activating", "running"}, 3},
        {{true, true, false, "deactivating", "running"}, 3},
        {{true, false, false, "", ""}, 4},
        {{false, true, false, "", ""}, 4},
        {{true, true, true, "", ""}, 4},
        {{true, true, false, "maintenance", "running"}, 4},
    };
    // Reloading and a frozen unit count as active. Inactive, failed and the two transitional
    // states give 3. Any failure to learn the state, and an unknown active state, give 4.
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeManager>();
        fake->state = c.state;
        std::ostringstream out, err;
        EXPECT_EQ(RunStatusCommand(pw, 0, out, err, std::make_shared<ZEPntSvcCM>(fake)), c.status)
            << c.state.activeState << "/" << c.state.freezerState << " " << out.str();
    }
}
