/*
 * Checks JudgeLastImport, the monitoring verdict on the last import's run record, against a fixed
 * clock. Each case pairs a record read and optional threshold texts with the expected status and
 * the exact output line. Recorded builds a complete run that ends at kOneOClock, and kNow is
 * twelve minutes after that. The expected lines show default limits of 60 and 180 minutes (3600
 * and 10800 in the performance data), an age measured from the last complete import's end, and
 * threshold errors reported before the record is looked at.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/CheckCommand.h"

namespace {

// 2024-03-07 13:00:00 +01:00.
constexpr std::int64_t kOneOClock = 1709812800;
// With a zone offset of 3600 seconds on both clocks, the run's end prints as 13:00. kNow lies 720
// seconds after that end, which is the age=720s of the fresh case.
constexpr ZonedTime kNow{kOneOClock + 12 * 60, 3600};  // 13:12

// Each field a case leaves alone describes a complete run with exit status 0 and 459 values. The
// case's change runs after these defaults and before the record is wrapped as successfully read.
RunRecordRead Recorded(const std::function<void(RunRecord&)>& change) {
    RunRecord r;
    r.folder = "/var/lib/x27350";
    // A start 30 seconds before the end is what the expected lines print as duration=30s.
    r.start = {kOneOClock - 30, 3600};
    r.end = {kOneOClock, 3600};
    r.outcome = RunOutcome::Complete;
    r.exitStatus = 0;
    r.valuesWritten = 459;
    // The last complete end equals the run's own end here, so the age of an unchanged record is
    // counted from 13:00.
    r.lastCompleteEnd = r.end;
    change(r);
    RunRecordRead read;
    read.state = RunRecordRead::State::Read;
    read.path = "/var/lib/x27350/x27350.last-import.json";
    read.record = r;
    return read;
}

}  // namespace

// The verdicts of the plugin, one case per kind of last run, and the line
// each prints: the status word, what happened, the performance data.
TEST(CheckCommand, VerdictsOfTheLastImport) {
    const auto asIs = [](RunRecord&) {};
    // Moves the end, the start and the last complete end together to `minutes` before kNow, so
    // duration is 0s and the age is minutes * 60. For example, endedAgo(61) gives age=3660s, one
    // minute past the 60-minute warning limit.
    const auto endedAgo = [](std::int64_t minutes) {
        return [minutes](RunRecord& r) {
            r.end = {kNow.unixSeconds - minutes * 60, 3600};
            r.start = r.end;
            r.lastCompleteEnd = r.end;
        };
    };
    // args holds the warning and critical texts as given. {} means both defaults, and "" in one
    // slot keeps that limit's default: "warning above critical" compares 200 with the default 180.
    struct Case {
        const char* name;
        RunRecordRead read;
        CheckArgs args;
        int status;
        std::string line;
    } cases[] = {
        {"fresh and complete", Recorded(asIs), {}, kCheckOk,
         "X27350 OK - last import 13:00 complete, 459 values, 12 min ago | age=720s;3600;10800 values=459;; "
         "problems=0;; duration=30s;;"},
        {"just inside the warning age", Recorded(endedAgo(60)), {}, kCheckOk,
         "X27350 OK - last import 12:12 complete, 459 values, 60 min ago | age=3600s;3600;10800 values=459;; "
         "problems=0;; duration=0s;;"},
        {"older than the warning age", Recorded(endedAgo(61)), {}, kCheckWarning,
         "X27350 WARNING - last import 12:11 complete, 459 values, 61 min ago (more than 60 min) | "
         "age=3660s;3600;10800 values=459;; problems=0;; duration=0s;;"},
        {"older than the critical age", Recorded(endedAgo(181)), {}, kCheckCritical,
         "X27350 CRITICAL - last import 10:11 complete, 459 values, 3 h ago (more than 180 min) | "
         "age=10860s;3600;10800 values=459;; problems=0;; duration=0s;;"},
        {"thresholds of its own", Recorded(asIs), {"5", "10"}, kCheckCritical,
         "X27350 CRITICAL - last import 13:00 complete, 459 values, 12 min ago (more than 10 min) | "
         "age=720s;300;600 values=459;; problems=0;; duration=30s;;"},
        {"days old, another day", Recorded(endedAgo(3 * 24 * 60)), {}, kCheckCritical,
         "X27350 CRITICAL - last import 2024-03-04 13:12 complete, 459 values, 3 days ago (more than 180 min) | "
         "age=259200s;3600;10800 values=459;; problems=0;; duration=0s;;"},
        {"values missing",
         Recorded([](RunRecord& r) {
             // The last complete end is an hour before the run's end, so the age is 72 minutes,
             // past the warning limit. The printed problem text drops the "Import finished with
             // problems: " prefix and the final period.
             r.outcome = RunOutcome::Incomplete;
             r.exitStatus = 3;
             r.valuesWritten = 450;
             r.problemCount = 1;
             r.problems = "Import finished with problems: 1 data file(s) skipped (plant_20240307.csv).";
             r.lastCompleteEnd = ZonedTime{kOneOClock - 3600, 3600};
         }),
         {}, kCheckWarning,
         "X27350 WARNING - last import 13:00 incomplete, 450 values: 1 data file(s) skipped (plant_20240307.csv); "
         "last complete import 12:00, 72 min ago (more than 60 min) | age=4320s;3600;10800 values=450;; "
         "problems=1;; duration=30s;;"},
        {"values missing, the last complete import recent",
         Recorded([](RunRecord& r) {
             r.outcome = RunOutcome::Incomplete;
             r.problemCount = 2;
             r.problems = "Import finished with problems: 2 source read(s) failed.";
             // Here the age is only 22 minutes, under both limits, yet the verdict is still
             // WARNING: an incomplete run is never OK on its own.
             r.lastCompleteEnd = ZonedTime{kOneOClock - 600, 3600};
         }),
         {}, kCheckWarning,
         "X27350 WARNING - last import 13:00 incomplete, 459 values: 2 source read(s) failed; last complete import "
         "12:50, 22 min ago | age=1320s;3600;10800 values=459;; problems=2;; duration=30s;;"},
        {"failed",
         Recorded([](RunRecord& r) {
             // A failed run is CRITICAL even though its 22-minute age is under both limits.
             r.outcome = RunOutcome::Failed;
             r.exitStatus = 1;
             r.valuesWritten = 0;
             r.problemCount = 1;
             r.problems = "Import finished with problems: no data file matched in the source folder.";
             r.lastCompleteEnd = ZonedTime{kOneOClock - 600, 3600};
         }),
         {}, kCheckCritical,
         "X27350 CRITICAL - last import 13:00 failed: no data file matched in the source folder; last complete "
         "import 12:50, 22 min ago | age=1320s;3600;10800 values=0;; problems=1;; duration=30s;;"},
        {"failed, never complete",
         Recorded([](RunRecord& r) {
             // With no last complete end, the age prints as U and the line says that no complete
             // import was recorded.
             r.outcome = RunOutcome::Failed;
             r.valuesWritten = 0;
             r.lastCompleteEnd.reset();
         }),
         {}, kCheckCritical,
         "X27350 CRITICAL - last import 13:00 failed; no complete import recorded | age=U;3600;10800 values=0;; "
         "problems=0;; duration=30s;;"},
        {"stopped",
         Recorded([](RunRecord& r) {
             // A stopped run is a WARNING at an age under both limits, and it still reports the
             // values it wrote.
             r.outcome = RunOutcome::Stopped;
             r.exitStatus = 143;
             r.valuesWritten = 120;
             r.lastCompleteEnd = ZonedTime{kOneOClock - 1800, 3600};
         }),
         {}, kCheckWarning,
         "X27350 WARNING - last import 13:00 stopped before its end, 120 values; last complete import 12:30, 42 "
         "min ago | age=2520s;3600;10800 values=120;; problems=0;; duration=30s;;"},
        {"nothing to import",
         Recorded([](RunRecord& r) {
             // Finding nothing to import with no complete import on record is CRITICAL, like a
             // failed run.
             r.outcome = RunOutcome::NothingToImport;
             r.valuesWritten = 0;
             r.lastCompleteEnd.reset();
         }),
         {}, kCheckCritical,
         "X27350 CRITICAL - last import 13:00 found nothing to import; no complete import recorded | "
         "age=U;3600;10800 values=0;; problems=0;; duration=30s;;"},
        {"a line break or a bar in the problems stays on the line",
         Recorded([](RunRecord& r) {
             // In the output, '|' separates the text from the performance data and each verdict is
             // one line. The expected text therefore shows '/' and a space where the bar and the
             // line break were.
             r.outcome = RunOutcome::Incomplete;
             r.problemCount = 1;
             r.problems = "Import finished with problems: 1 data file(s) skipped (a|b\nc.csv).";
         }),
         {}, kCheckWarning,
         "X27350 WARNING - last import 13:00 incomplete, 459 values: 1 data file(s) skipped (a/b c.csv); last "
         "complete import 13:00, 12 min ago | age=720s;3600;10800 values=459;; problems=1;; duration=30s;;"},
        {"missing", RunRecordRead{RunRecordRead::State::Missing, "/var/lib/x27350/x27350.last-import.json", {}, {}},
         {}, kCheckUnknown, "X27350 UNKNOWN - no run recorded in /var/lib/x27350 (no x27350.last-import.json)"},
        {"damaged",
         RunRecordRead{RunRecordRead::State::Damaged, "/var/lib/x27350/x27350.last-import.json", {},
                       "\"format\" is missing"},
         {}, kCheckUnknown,
         "X27350 UNKNOWN - the run record /var/lib/x27350/x27350.last-import.json cannot be read: \"format\" is "
         "missing"},
        {"warning not a number", Recorded(asIs), {"abc", ""}, kCheckUnknown,
         "X27350 UNKNOWN - --warning takes a whole number of minutes from 1 to 5256000, not 'abc'"},
        {"critical zero", Recorded(asIs), {"", "0"}, kCheckUnknown,
         "X27350 UNKNOWN - --critical takes a whole number of minutes from 1 to 5256000, not '0'"},
        {"negative", Recorded(asIs), {"-5", ""}, kCheckUnknown,
         "X27350 UNKNOWN - --warning takes a whole number of minutes from 1 to 5256000, not '-5'"},
        {"fraction", Recorded(asIs), {"1.5", ""}, kCheckUnknown,
         "X27350 UNKNOWN - --warning takes a whole number of minutes from 1 to 5256000, not '1.5'"},
        {"too large", Recorded(asIs), {"", "99999999999"}, kCheckUnknown,
         "X27350 UNKNOWN - --critical takes a whole number of minutes from 1 to 5256000, not '99999999999'"},
        {"warning above critical", Recorded(asIs), {"200", ""}, kCheckUnknown,
         "X27350 UNKNOWN - --warning (200 min) must not be more than --critical (180 min)"},
        {"bad thresholds before a missing record",
         RunRecordRead{RunRecordRead::State::Missing, "/x/x27350.last-import.json", {}, {}}, {"9", "8"},
         kCheckUnknown, "X27350 UNKNOWN - --warning (9 min) must not be more than --critical (8 min)"},
    };
    for (const Case& c : cases) {
        // The folder passed here is the one the "missing" case prints. Streaming the case name
        // into both checks makes a failure say which case broke, and the whole line must match
        // exactly, not only the status.
        const CheckVerdict v = JudgeLastImport(c.read, "/var/lib/x27350", kNow, c.args);
        EXPECT_EQ(v.status, c.status) << c.name;
        EXPECT_EQ(v.line, c.line) << c.name;
    }
}
