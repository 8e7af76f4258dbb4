#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "foundation/RunRecord.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/CommonTypeVarRec.h"
#include "import/ImportSource.h"

class VarGathererBase;
class IImportSource;
class IFacilityWriter;
class CommonTypeDateManager;
class CommonLastRun;
class ZEPConfiguration;
class ZEPLoggerTXT;
class OutputStage;
struct OutputJob;
struct ImportPosition;

// How an import run waits and lets the front end breathe; tests replace the
// sleep, front ends hook in progress and cancellation. They are called on
// the thread that runs the import.
struct ImportRunHooks {
    std::function<void(long milliseconds)> sleep;
    std::function<void()> doEvents;
    // Called before each variable: variables started so far, total, variable shown.
    std::function<void(std::int32_t done, std::int32_t total, const std::string& variable)> onVariable;
    // Asked between two slots: true ends the run there (the process is being stopped).
    std::function<bool()> shouldStop;
};

// What went wrong in a run that still ran to its end, for the run's summary
// line and the batch front end's exit status; what it wrote, for the run record.
struct ImportRunSummary {
    std::int32_t variablesFailedValidation = 0;
    // Variables listed for the run whose record could not be built.
    std::int32_t variablesWithoutRecord = 0;
    std::int32_t variablesAttempted = 0;
    // Reads asked of the source, answered or not: none when the range held
    // no complete slot yet (a normal wake-up of a frequent schedule).
    std::int32_t sourceReads = 0;
    // Reads of the source that met an execution error (each retry counts).
    std::int32_t sourceErrors = 0;
    // Facilities passed over because their lock date could not be read.
    std::int32_t facilitiesSkipped = 0;
    SourceRunReport source;
    bool uploadFailed = false;
    // Values the run wrote to its target (none in a test run of the
    // database): those of the facilities whose values went in for good.
    std::int64_t valuesWritten = 0;
    // Why a facility's last run could not be stored, or its values not
    // written for good (the run then failed: its next run would take the
    // same values again); empty when none failed.
    std::string lastRunNotStored;
    // The facilities in the order the run took them, as far as it got with each.
    std::vector<FacilityRecord> facilities;
    // The user cancelled a question before the run (the window's dates, its
    // variable picker or its Velm login): nothing ran.
    bool cancelled = false;
    // The run ended between two slots because a stop was asked for.
    bool stoppedOnRequest = false;

    // Something was lost or left out: the run's values are not complete.
    bool HasProblems() const;
    // Variables were there to import and the source was asked for values,
    // but no data file was read for any.
    bool ReadNothing() const;
    // One line naming what went wrong; empty when nothing did.
    std::string ProblemsLine() const;
    // How many things that line counts (variables, reads, files, facilities,
    // the upload; 1 for a run that read nothing); 0 when it is empty.
    std::int32_t ProblemCount() const;
};

// Where a run reports and what it reads, besides its source: the session
// log, the activity lines (the log and the front end's list, through
// LogActivity, so that they keep their order while the run's output is
// given out on a thread of its own), the configuration, and where it leaves
// the audit user it detected (the writers take it from there).
struct ImportRunContext {
    ZEPLoggerTXT& log;
    ZEPConfiguration& configuration;
    std::function<void(const std::string& text, int level)> activity;
    std::string& lastAuditUser;
};

// The import run shared by the three run classes: facility by facility,
// variable by variable, slot by slot, from the source to a writer, with the
// source and target retries, the throttle and the session statistics. The
// run classes supply where the records come from, which writer takes the
// values and how a facility's last run is stored.
class ImportRun {
public:
    // `source` (never null) answers every read of the run; its creator
    // decides whether it is kept from one run to the next.
    ImportRun(ImportRunContext context, std::shared_ptr<IImportSource> source, ImportRunHooks hooks);
    virtual ~ImportRun();

    // True when every facility was walked.
    bool StartImport(VarGathererBase& gatherer, bool testMode);

    struct Counters {
        std::int32_t logicalWrites = 0, physicalWrites = 0, skippedWrites = 0, physicalReads = 0;
        std::int32_t sourceFailures = 0, targetFailures = 0, attemptedVariables = 0, failedValidation = 0;
    };
    const Counters& counters() const { return counters_; }
    // The run's summary; takes the source's report of the files it met.
    ImportRunSummary Summary();

    // Whether a facility's last run is stored after it (off by default).
    void StoreLastRun(bool on) { storeLastRun_ = on; }
    bool StoresLastRun() const { return storeLastRun_; }
    // Whether the values of a writer that allows it (the CSV output file)
    // are written on a thread of their own, in order, while the run reads
    // the next ones (on by default). Off, everything happens on the
    // importing thread; the output and the lines are the same either way.
    void StageOutput(bool on) { stageOutput_ = on; }

protected:
    // The differences between the run classes.
    virtual const char* RecordsName() const = 0;  // "ReadKorvanVelm" or "ReadKorvanVelmCSV"
    virtual bool LoadRecords(VarGathererBase& gatherer) = 0;
    virtual CommonTypeVarRecPtr LookupRecord(const std::string& facility, const std::string& variableItem) = 0;
    virtual std::unique_ptr<IFacilityWriter> CreateWriter() = 0;
    // Values already in the target are not written again (database run only);
    // may move the stamp to its slot stamp.
    virtual bool IsDataWritten(const CommonTypeVarRec&, DateTime&) { return false; }
    virtual bool SkipsWrittenData() const { return false; }
    // False when the date was not stored, after LastRunNotStored; the run then ends.
    virtual bool PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) = 0;
    // Reports a facility's last run that could not be stored, naming where
    // and why; the summary keeps the first.
    void LastRunNotStored(const std::string& facility, const std::string& text);

private:
    // StartImport's walk, without its handling of errors.
    bool Walk(VarGathererBase& gatherer, bool testMode);
    // One facility of the gatherer's current position: its lock-date check,
    // date range and variables; false when a variable ended the run.
    bool ImportFacility(VarGathererBase& gatherer, CommonLastRun& lastRun, long startShiftMinutes);
    // Tells the source the facility's numeric reads to come.
    void PlanReads(VarGathererBase& gatherer, const std::string& facility, DateTime start, DateTime end);
    bool ProcessVariable(const CommonTypeVarRecPtr& record, DateTime start, DateTime end);
    // The summary of the facility being imported: opened with the facility,
    // closed with what the facility's counters gained and why it ended
    // early (empty: it did not).
    void OpenFacility(const std::string& id, const std::string& name);
    void CloseFacility(const std::string& problem);
    bool ShouldFillCache(std::int32_t slots, std::int64_t days);
    enum class ReadKind { Cache, Text, Double };
    // Asks the source with retries; empty when the attempts ran out.
    std::optional<LooseValue> ReadWithRetry(ReadKind kind, bool& noData);
    bool WriteResult(const LooseValue& value, const CommonTypeVarRec& record, DateTime stamp);
    enum class WriteEnd { Written, AttemptsUsedUp, CannotClear };
    // Writes a value with the target's retries; `text` is its text. The
    // writes and failures are counted in `counts`.
    WriteEnd WriteValue(const CommonTypeVarRec& record, DateTime stamp, double number, const std::string& text,
                        long attempts, long wait, Counters& counts);
    void LogWriteOutcome(const CommonTypeVarRec& record, const std::string& text, Counters& counts);
    // The output stage's part of a job (on the stage's thread).
    bool RunStagedJob(OutputJob& job, std::string& endedBy);
    // Whether the values go through the output stage now.
    bool Staging() const;
    // What the importing thread has counted so far (OutputStage's FailedAt).
    ImportPosition Position() const;
    // Before the importing thread waits or lets the front end breathe:
    // false when a value before could not be written (the run ended there,
    // and does neither); settles the stage first.
    bool OutputBeforeWritten();
    // Ends the stage's turn: every job done, the lines given out at once
    // again. True when a job failed for good: the run then stands where it
    // stood at that job (what the importing thread counted after it is taken
    // back), and ends as if that write had failed there. Throws what the job
    // threw.
    bool CloseStage();
    // A facility's walk ends before its end (a variable ended the run).
    bool EndFacilityEarly();
    void ThrottlePerformance();
    void LogSessionStatistics();

    void Activity(const std::string& text, int level);
    void Log(const std::string& text, int level);
    bool Logs(int level) const;
    // On the output stage's thread (a write retried), they are done on the
    // run's own thread: the hooks are only ever called there.
    void Sleep(long milliseconds);
    void DoEvents();

    struct Retry {
        std::uint64_t generation = 0;
        long attempts = 0;
        long wait = 0;
        bool keepSource = false;
    };
    // A source's or the target's retry settings (with `keepKey`, whether the
    // source is kept across retries), from `kept` while the configuration is
    // unchanged.
    const Retry& RetrySettings(std::optional<Retry>& kept, Key attemptsKey, Key secondsKey, std::optional<Key> keepKey);

    ImportRunContext context_;
    std::shared_ptr<IImportSource> source_;
    SettingsReader settings_;
    std::optional<Retry> sourceRetry_;
    std::optional<Retry> targetRetry_;
    ImportRunHooks hooks_;
    Counters counters_;
    VarGathererBase* gatherer_ = nullptr;
    bool testMode_ = false;
    bool storeLastRun_ = false;
    std::unique_ptr<IFacilityWriter> writer_;
    bool stageOutput_ = true;
    std::unique_ptr<OutputStage> stage_;
    // What the writes change, on cache lines of their own: the stage's
    // thread writes them for each value, and a line shared with what the
    // importing thread writes would pass from core to core with each.
    struct alignas(64) WriteSide {
        // The writes' counts while the stage has them, added to the run's
        // when it closes.
        Counters counts;
        // The variable of the values the stage is writing.
        CommonTypeVarRecPtr record;
        // The line of the last value written (LogWriteOutcome's).
        std::string line;
    };
    WriteSide writeSide_;
    std::chrono::steady_clock::time_point startTimer_;
    std::int32_t variablesStarted_ = 0;
    std::int32_t variablesWithoutRecord_ = 0;
    std::int32_t facilitiesSkipped_ = 0;
    std::string lastRunNotStored_;
    std::vector<FacilityRecord> facilityRuns_;
    // The counters when the open facility began; none when no facility is open.
    struct FacilityStart {
        Counters counters;
        std::int32_t variablesWithoutRecord = 0;
    };
    std::optional<FacilityStart> facilityStart_;
    // Why the last variable ended the run, for its facility's summary.
    std::string endedBy_;
    bool stoppedOnRequest_ = false;
};
