#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "platform/Clock.h"

// How the last import of a program folder ended, for machines: monitoring
// reads it (x27350-cli check, status --json, the metrics file) instead of
// the session logs. Every import that ran (the service's, x27350-cli
// import's, the window's; not a test run) replaces it when it ends. The
// JSON form's keys are stable; README "Monitoring" lists them.

// Who asked for the run.
enum class RunMode : std::uint8_t { Service, CommandLine, Window };
// How the run ended; the batch front end's exit statuses follow the same
// division (see BatchExitStatus).
enum class RunOutcome : std::uint8_t { Complete, Incomplete, Failed, Stopped, NothingToImport };

// "service", "cli", "window".
std::string_view RunModeText(RunMode mode);
// "complete", "incomplete", "failed", "stopped", "nothing-to-import".
std::string_view RunOutcomeText(RunOutcome outcome);
// The exit status of `x27350-cli import` for a run that ended by itself:
// 0 complete, 3 incomplete, 1 failed or nothing to import. A stopped run
// has none of its own (the batch front end exits with that of the signal).
std::optional<int> BatchExitStatus(RunOutcome outcome);

// "2024-03-07T13:00:05+01:00": the local time of the moment with its offset.
std::string IsoText(ZonedTime moment);
// The local time of the moment.
DateTime LocalTime(ZonedTime moment);
// "2024-03-07T13:00:00": a date of an import's range, as the run used it
// (local time, or UTC when the collector's indirect type is on), no offset.
std::string RangeText(DateTime date);

// One facility of the run, as far as the run got with it.
struct FacilityRecord {
    std::string id;
    std::string name;
    // The facility's range; none when it was not imported (skipped).
    std::optional<DateTime> from;
    std::optional<DateTime> to;
    std::int32_t valuesWritten = 0;
    std::int32_t variablesFailedValidation = 0;
    std::int32_t variablesUnreadable = 0;
    std::int32_t sourceReadErrors = 0;
    // The end stored as the facility's last run; none when the run stored none.
    std::optional<DateTime> lastRunStored;
    // Why the facility was not imported or not finished; empty when it was.
    std::string problem;
    friend bool operator==(const FacilityRecord&, const FacilityRecord&) = default;
};

struct RunRecord {
    // The JSON form's "format": raised when a key changes meaning or goes.
    static constexpr int kFormat = 1;

    std::string folder;  // the program folder
    RunMode mode = RunMode::Service;
    ZonedTime start;
    ZonedTime end;
    // The span of the facilities' ranges; none when no facility was imported.
    std::optional<DateTime> from;
    std::optional<DateTime> to;
    RunOutcome outcome = RunOutcome::Failed;
    // The batch front end's exit status; none for a run stopped in the window.
    std::optional<int> exitStatus;
    std::int64_t valuesWritten = 0;
    std::int32_t variablesAttempted = 0;
    std::int32_t variablesFailedValidation = 0;
    std::int32_t variablesUnreadable = 0;
    std::int32_t sourceReadErrors = 0;
    std::int32_t facilitiesSkipped = 0;
    std::vector<std::string> dataFilesSkipped;
    bool uploadFailed = false;
    // How many things the problems line counts; 0 when it is empty.
    std::int32_t problemCount = 0;
    // The activity's "Import finished with problems: ..." line; empty when none.
    std::string problems;
    std::vector<FacilityRecord> facilities;
    // The end of the last complete run of the folder (this one's when it is
    // complete); none when no complete run was recorded.
    std::optional<ZonedTime> lastCompleteEnd;

    // Variables whose values are missing altogether: failed validation or unreadable.
    std::int32_t VariablesMissing() const { return variablesFailedValidation + variablesUnreadable; }
    std::int64_t DurationSeconds() const { return end.unixSeconds - start.unixSeconds; }

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// The record's JSON text: one object, keys in a fixed order, two-space
// indents, a line break at the end.
std::string RunRecordJson(const RunRecord& record);
// The record a JSON text holds; nothing, with the reason in `error`, when
// the text is not such a record (not JSON, a key missing or of the wrong
// kind, an unknown mode or outcome, a format of a later version).
std::optional<RunRecord> ParseRunRecord(const std::string& text, std::string& error);

// The record's file in a program folder.
constexpr const char* kRunRecordFileName = "x27350.last-import.json";
std::string RunRecordPath(const std::string& programFolder);

// What a program folder's record file holds.
struct RunRecordRead {
    enum class State : std::uint8_t { Missing, Damaged, Read };
    State state = State::Missing;
    std::string path;
    std::optional<RunRecord> record;  // when Read
    std::string problem;              // when Damaged: why it cannot be read
};
RunRecordRead ReadRunRecord(const std::string& programFolder);
