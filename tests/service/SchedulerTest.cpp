#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "foundation/RunLock.h"
#include "orchestration/ImportOrchestration.h"
#include "platform/ServiceNotifier.h"
#include "service/CommonNTSERVICE.h"
#include "service/ServiceHeartbeat.h"
#include "support/ProcessFixture.h"

namespace {
DateTime At(int day, int h, int m, int s = 0) { return DateTime::fromParts(2024, 3, day, h, m, s); }

// The messages a service manager would receive, as sent.
struct FakeNotifier : IServiceNotifier {
    explicit FakeNotifier(std::chrono::microseconds timeout = {}) : watchdog(timeout) {}
    void Ready() override { sent.push_back("READY=1"); }
    void Status(const std::string& text) override { sent.push_back("STATUS=" + text); }
    void Watchdog() override { sent.push_back("WATCHDOG=1"); }
    void Stopping() override { sent.push_back("STOPPING=1"); }
    std::chrono::microseconds WatchdogTimeout() const override { return watchdog; }
    int Count(const std::string& message) const {
        return static_cast<int>(std::count(sent.begin(), sent.end(), message));
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const auto& m : sent)
            if (m.rfind("STATUS=", 0) == 0) out.push_back(m.substr(7));
        return out;
    }
    std::chrono::microseconds watchdog;
    std::vector<std::string> sent;
};

struct Scheduler : ProcessFixture, ::testing::Test {
    Scheduler() : ProcessFixture(At(5, 10, 37, 20)) { pw.gLog.Verbosity(0); }
    // The scheduler re-reads the file before each run, so settings go to the file.
    void Schedule(std::initializer_list<std::pair<const char*, const char*>> keys) {
        for (const auto& [k, v] : keys)
            pw.gConfiguration.setItem(std::string("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\") + k, v);
        ASSERT_TRUE(pw.gConfiguration.SaveConfig());
    }
    std::unique_ptr<CommonNTSERVICE> Start(std::function<void()> during = {}) {
        auto s = std::make_unique<CommonNTSERVICE>(pw, [this, during](ProcessWide&, const ImportRequest& r) {
            runs.push_back(clock.Now());
            if (during) during();
            return importAs ? importAs(r) : ImportOutcome::Succeeded;
        });
        s->Heartbeat(heartbeat);
        s->Load();
        s->RunNTService();
        return s;
    }
    void TickAt(CommonNTSERVICE& s, DateTime t) {
        clock.Set(t);
        s.MyMinuteTimer().RaiseTimer();
    }

    std::vector<DateTime> runs;
    // What each run does with its request; none: it succeeds.
    std::function<ImportOutcome(const ImportRequest&)> importAs;
    // What the service tells the service manager (no watchdog unless a test
    // gives a heartbeat of its own).
    FakeNotifier notifier;
    ServiceHeartbeat beat{notifier};
    ServiceHeartbeat* heartbeat = &beat;
};
}  // namespace

TEST_F(Scheduler, HourlyRunsAtStartThenEachHour) {
    Schedule({{"HOURLY", "YES"}, {"HOURLY_MINUTE", "1"}, {"MINUTELY", "YES"}});  // hourly wins
    auto s = Start();
    EXPECT_EQ(runs, std::vector<DateTime>{At(5, 10, 37, 20)});
    EXPECT_EQ(s->NextWake(), At(5, 11, 1));
    EXPECT_NE(LogText().find("Going to Sleep mode. Will next wake up at : 03/05/2024 11:01:00"), std::string::npos);
    TickAt(*s, At(5, 11, 0, 59));
    EXPECT_EQ(runs.size(), 1u);
    TickAt(*s, At(5, 11, 1, 5));
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(s->NextWake(), At(5, 12, 1));
    EXPECT_TRUE(s->MyMinuteTimer().Enabled());
    EXPECT_EQ(s->MyMinuteTimer().Interval(), 60000);
    EXPECT_EQ(s->MyMinuteTimer().id(), "NTService_Scheduler");
}

TEST_F(Scheduler, LowerCaseYesIsNotASchedule) {
    Schedule({{"HOURLY", "yes"}, {"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "10"}});
    auto s = Start();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(s->NextWake(), At(5, 10, 47, 20));  // the run's start plus 10 minutes
    TickAt(*s, At(5, 10, 47, 30));
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(s->NextWake(), At(5, 10, 57, 30));
}

TEST_F(Scheduler, MinutelyZeroRunsEveryTick) {
    Schedule({{"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "0"}});
    auto s = Start();
    TickAt(*s, At(5, 10, 38, 20));
    TickAt(*s, At(5, 10, 39, 20));
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(Scheduler, DailyTimes) {
    Schedule({{"DAILY_HOUR", "0"}, {"DAILY_MINUTE", "1"}});
    auto s = Start();
    EXPECT_EQ(runs.size(), 1u);  // 00:01 has passed: runs at once
    EXPECT_EQ(s->NextWake(), At(6, 0, 1));

    runs.clear();
    Schedule({{"DAILY_HOUR", "23"}, {"DAILY_MINUTE", "30"}});
    auto later = Start();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(later->NextWake(), At(5, 23, 30));
    TickAt(*later, At(5, 23, 30, 10));
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(later->NextWake(), At(6, 23, 30));
}

TEST_F(Scheduler, RunLongerThanItsPeriodIsFollowedAtOnce) {
    Schedule({{"HOURLY", "YES"}, {"HOURLY_MINUTE", "1"}});
    clock.Set(At(5, 10, 1));
    auto s = Start([this] { clock.Set(At(5, 11, 20)); });
    // Ticks during the run are ignored (the busy flag).
    EXPECT_EQ(s->NextWake(), At(5, 11, 1));
    EXPECT_NE(LogText().find("Going to Sleep mode. Will next wake up at : 03/05/2024 11:01:00"), std::string::npos);
    TickAt(*s, At(5, 11, 20, 30));
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(s->NextWake(), At(5, 12, 1));
}

TEST_F(Scheduler, UnreadableConfigurationSkipsTheRun) {
    Schedule({{"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "10"}});
    WriteText(dir.file("x27350.xml"), "broken");
    auto s = Start();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(s->NextWake(), At(5, 10, 47, 20));  // the next attempt is one period later
    EXPECT_EQ(notifier.Statuses().back(),
              "last import 10:37: not run, the configuration could not be read (see the session log); "
              "next import 10:47");
}

TEST_F(Scheduler, VerbosityReappliedBeforeEachRun) {
    pw.gConfiguration.setItem("OPTIONS\\LOG_VERBOSITY", "abc");
    Schedule({{"MINUTELY", "YES"}});
    pw.gLog.Verbosity(5);
    auto s = Start();
    EXPECT_EQ(pw.gLog.Verbosity(), 0);
    EXPECT_NE(LogText().find("[Log Verbosity is set to 0, Log Date is 03/05/2024]"), std::string::npos);
}

TEST_F(Scheduler, StopSwitchesTheTimerOff) {
    Schedule({{"MINUTELY", "YES"}});
    auto s = Start();
    s->Stop();
    EXPECT_FALSE(s->MyMinuteTimer().Enabled());
}

// A run started by hand holds the program folder: the scheduled run at that
// wake-up is skipped with a line naming the holder, the next one runs.
TEST_F(Scheduler, RunHeldByAnotherProcessIsSkipped) {
    pw.programFolder = dir.path();
    Schedule({{"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "1"}});
    std::string heldBy, error;
    auto other = RunLock::Take(dir.path(), "x27350-cli import", At(5, 10, 30), false, heldBy, error);
    ASSERT_TRUE(other) << error;
    auto s = Start();
    EXPECT_TRUE(runs.empty());
    EXPECT_NE(LogText().find("Another import is running in this program folder (process " + std::to_string(::getpid()) +
                             ", x27350-cli import, started 2024-03-05 10:30:00); this scheduled run is skipped."),
              std::string::npos)
        << LogText();
    EXPECT_NE(LogText().find("Going to Sleep mode."), std::string::npos);
    EXPECT_EQ(notifier.Statuses().back(),
              "last import 10:37: skipped, another import holds the program folder (process " +
                  std::to_string(::getpid()) + ", x27350-cli import, started 2024-03-05 10:30:00); next import 10:38");
    other.reset();
    TickAt(*s, At(5, 10, 38, 30));
    EXPECT_EQ(runs.size(), 1u);
}

// The schedule's operation mode: anything but YES runs the import as a
// test (Velm untouched, no last run stored).
TEST_F(Scheduler, TheTestOperationModeRunsTheImportAsATest) {
    const std::pair<const char*, bool> modes[] = {{"YES", false}, {"NO", true}, {"yes", true}};
    for (const auto& [mode, test] : modes) {
        pw.gConfiguration.setItem("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", mode);
        Schedule({{"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "0"}});
        std::optional<bool> asTest;
        CommonNTSERVICE service(pw, [&asTest](ProcessWide&, const ImportRequest& r) {
            asTest = r.testMode;
            return ImportOutcome::Succeeded;
        });
        service.Load();
        service.RunNTService();
        ASSERT_TRUE(asTest.has_value()) << mode;
        EXPECT_EQ(*asTest, test) << mode;
    }
}

// The status line after every wake-up: while the import runs, how it ended,
// the same line again at a tick with nothing due, and once the scheduler is
// off.
TEST_F(Scheduler, StatusAfterEveryWakeUpTellsHowTheImportEnded) {
    pw.gConfiguration.setItem("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "YES");
    Schedule({{"MINUTELY", "YES"}, {"MINUTELY_MINUTE", "10"}});
    importAs = [](const ImportRequest& r) {
        r.summary->valuesWritten = 459;
        return ImportOutcome::Succeeded;
    };
    auto s = Start();
    EXPECT_EQ(notifier.Statuses(), (std::vector<std::string>{
                                       "importing since 10:37",
                                       "last import 10:37: complete, 459 values; next import 10:47",
                                   }));
    TickAt(*s, At(5, 10, 40));
    EXPECT_EQ(notifier.Statuses().back(), "last import 10:37: complete, 459 values; next import 10:47");

    importAs = [](const ImportRequest& r) {
        r.summary->variablesAttempted = 3;
        r.summary->variablesFailedValidation = 2;
        return ImportOutcome::Succeeded;
    };
    TickAt(*s, At(5, 10, 47, 30));
    EXPECT_EQ(notifier.Statuses().back(),
              "last import 10:47: Import finished with problems: 2 variable(s) failed validation; next import 10:57");

    importAs = [](const ImportRequest&) { return ImportOutcome::Failed; };
    TickAt(*s, At(5, 10, 57, 40));
    EXPECT_EQ(notifier.Statuses().back(), "last import 10:57: failed (see the session log); next import 11:07");

    // A run that could not store its last run says why.
    importAs = [](const ImportRequest& r) {
        r.summary->lastRunNotStored = "The last run date 03-05-2024 11:00:00 could not be saved in /f/x27350.xml.";
        return ImportOutcome::Failed;
    };
    TickAt(*s, At(5, 11, 7, 40));
    EXPECT_EQ(notifier.Statuses().back(),
              "last import 11:07: failed, The last run date 03-05-2024 11:00:00 could not be saved in /f/x27350.xml; "
              "next import 11:17");

    s->Stop();
    EXPECT_EQ(notifier.Statuses().back(),
              "scheduler off (SIGUSR1); last import 11:07: failed, The last run date 03-05-2024 11:00:00 could not be "
              "saved in /f/x27350.xml");
    EXPECT_EQ(notifier.Count("READY=1"), 0);  // the loop's to send
}

// WATCHDOG=1 at half the manager's time-out, the first at once; nothing
// when the manager does not watch. A loop's wait ends when the next is due.
TEST(ServiceHeartbeat, PacesTheWatchdogAtHalfItsTimeOut) {
    ServiceHeartbeat::Clock::time_point now{std::chrono::hours(1)};
    FakeNotifier watched(std::chrono::seconds(10));
    ServiceHeartbeat beat(watched, [&now] { return now; });
    EXPECT_EQ(beat.LongestWait(60000), 1);  // none sent yet: due at once
    beat.Alive();
    EXPECT_EQ(watched.Count("WATCHDOG=1"), 1);
    now += std::chrono::milliseconds(4999);
    beat.Alive();
    EXPECT_EQ(watched.Count("WATCHDOG=1"), 1);
    EXPECT_EQ(beat.LongestWait(60000), 1);
    EXPECT_EQ(beat.LongestWait(0), 0);
    now += std::chrono::milliseconds(1);
    beat.Alive();
    EXPECT_EQ(watched.Count("WATCHDOG=1"), 2);
    now += std::chrono::seconds(1);
    EXPECT_EQ(beat.LongestWait(60000), 4000);
    EXPECT_EQ(beat.LongestWait(300), 300);

    FakeNotifier unwatched;
    ServiceHeartbeat idle(unwatched, [&now] { return now; });
    idle.Alive();
    EXPECT_EQ(idle.LongestWait(3600000), 3600000);
    EXPECT_TRUE(unwatched.sent.empty());
}

// A wait (an import's before a retry) is cut into pieces, alive between them.
TEST(ServiceHeartbeat, SleepStaysAlive) {
    FakeNotifier watched(std::chrono::milliseconds(40));
    ServiceHeartbeat beat(watched);
    const auto start = std::chrono::steady_clock::now();
    beat.Sleep(120);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    // One at once, then one each 20 ms (fewer on a busy machine, never one only).
    EXPECT_GE(watched.Count("WATCHDOG=1"), 3);
}

// A long import feeds the watchdog between two slots and while it waits,
// so a healthy catch-up is not taken for a hang.
TEST_F(Scheduler, ImportFeedsTheWatchdog) {
    ServiceHeartbeat::Clock::time_point now{std::chrono::hours(1)};
    FakeNotifier watched(std::chrono::seconds(10));
    ServiceHeartbeat watchedBeat(watched, [&now] { return now; });
    heartbeat = &watchedBeat;
    Schedule({{"MINUTELY", "YES"}});
    int pingsDuringImport = -1;
    importAs = [&](const ImportRequest& r) {
        const int before = watched.Count("WATCHDOG=1");
        for (int slot = 0; slot < 20; ++slot) {
            now += std::chrono::seconds(1);
            EXPECT_FALSE(r.hooks.shouldStop());
        }
        EXPECT_TRUE(r.hooks.sleep);
        now += std::chrono::seconds(5);
        if (r.hooks.sleep) r.hooks.sleep(1);
        pingsDuringImport = watched.Count("WATCHDOG=1") - before;
        return ImportOutcome::Succeeded;
    };
    Start();
    // At the first slot, then each 5 s: 1, 6, 11 and 16 s in; and in the
    // wait, 25 s in.
    EXPECT_EQ(pingsDuringImport, 5);
}
