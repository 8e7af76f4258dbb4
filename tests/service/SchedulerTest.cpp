#include <gtest/gtest.h>

#include <unistd.h>

#include "foundation/RunLock.h"
#include "orchestration/ImportOrchestration.h"
#include "service/CommonNTSERVICE.h"
#include "support/ProcessFixture.h"

namespace {
DateTime At(int day, int h, int m, int s = 0) { return DateTime::fromParts(2024, 3, day, h, m, s); }

struct Scheduler : ProcessFixture, ::testing::Test {
    Scheduler() : ProcessFixture(At(5, 10, 37, 20)) { pw.gLog.Verbosity(0); }
    // The scheduler re-reads the file before each run, so settings go to the file.
    void Schedule(std::initializer_list<std::pair<const char*, const char*>> keys) {
        for (const auto& [k, v] : keys)
            pw.gConfiguration.setItem(std::string("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\") + k, v);
        ASSERT_TRUE(pw.gConfiguration.SaveConfig());
    }
    std::unique_ptr<CommonNTSERVICE> Start(std::function<void()> during = {}) {
        auto s = std::make_unique<CommonNTSERVICE>(pw, [this, during](ProcessWide&, const ImportRequest&) {
            runs.push_back(clock.Now());
            if (during) during();
            return ImportOutcome::Succeeded;
        });
        s->Load();
        s->RunNTService();
        return s;
    }
    void TickAt(CommonNTSERVICE& s, DateTime t) {
        clock.Set(t);
        s.MyMinuteTimer().RaiseTimer();
    }

    std::vector<DateTime> runs;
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
