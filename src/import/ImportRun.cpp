/*
 * Runs an import: it walks each facility the gatherer yields, reads each variable's slot values
 * from the source (filling the source's cache first when a limit asks for it), and writes them
 * through a fresh IFacilityWriter made for that facility. Writes go straight to the writer, or,
 * when the writer allows it, are queued on an OutputStage that runs them on another thread, in
 * order. Counters for reads, writes and failures are kept for the whole run; each facility gets a
 * record whose numbers are the counters' growth between OpenFacility and CloseFacility. A
 * facility's last run date is stored only after FinishFacility has succeeded. Summary and
 * ImportRunSummary turn the totals into a problem count and a one-line report.
 */
#include "import/ImportRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/LineDeferral.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/ZEPConfiguration.h"
#include "foundation/ZEPLoggerTXT.h"
#include "import/CommonTypeDateManager.h"
#include "import/FacilityWriter.h"
#include "import/ImportSource.h"
#include "import/OutputStage.h"
#include "import/VarGathererBase.h"
#include "import/VarTypeFunctions.h"
#include "platform/Clock.h"

namespace {
// The most characters of a value's text that a write's log line shows, through AppendExcerpt.
constexpr std::size_t kShownValueLength = 200;
// Capitalised words, as the log lines print them.
std::string TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

// settings_ reads context_.configuration, the moved-in copy held by this object, not the
// parameter.
ImportRun::ImportRun(ImportRunContext context, std::shared_ptr<IImportSource> source, ImportRunHooks hooks)
    : context_(std::move(context)),
      source_(std::move(source)),
      settings_(context_.configuration),
      hooks_(std::move(hooks)) {}

ImportRun::~ImportRun() = default;

void ImportRun::Activity(const std::string& text, int level) { context_.activity(text, level); }
void ImportRun::Log(const std::string& text, int level) { context_.log.WriteLog(text, level); }
// Per-slot detail lines are built only when the log would keep them.
bool ImportRun::Logs(int level) const { return context_.log.Enabled() && context_.log.Verbosity() >= level; }

// A wait of zero or less returns at once. On the stage's thread the wait is handed to the
// importing thread, where Sleep runs again and takes the hook or the standard sleep.
void ImportRun::Sleep(long milliseconds) {
    if (milliseconds <= 0) return;
    // The hooks are the run's own thread's.
    if (stage_ && stage_->OnStageThread()) {
        stage_->OnImportingThread([this, milliseconds] { Sleep(milliseconds); });
        return;
    }
    if (hooks_.sleep)
        hooks_.sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Does nothing without a doEvents hook; like Sleep, it moves the call to the importing thread when
// it is made on the stage's thread.
void ImportRun::DoEvents() {
    if (!hooks_.doEvents) return;
    if (stage_ && stage_->OnStageThread()) {
        stage_->OnImportingThread([this] { DoEvents(); });
        return;
    }
    hooks_.doEvents();
}

// The inner handler sees any exception from Walk. When a stage was open and closing it reports a
// failed write, that failure ends the run and the result is EndFacilityEarly's false; CloseStage
// may instead rethrow the stage's own stored exception. Otherwise the exception goes to the outer
// handlers, which drop the writer without FinishFacility, so no last run date is stored, and close
// the open facility record with the error.
bool ImportRun::StartImport(VarGathererBase& gatherer, bool testMode) {
    try {
        try {
            return Walk(gatherer, testMode);
        } catch (...) {
            // A value that could not be written came first: the run ended there.
            if (CloseStage()) return EndFacilityEarly();
            // Only ZepError and std::exception are caught below; anything else leaves StartImport.
            throw;
        }
    } catch (const ZepError& e) {
        writer_.reset();
        Activity("StartImport Error: " + e.text(), 0);
        CloseFacility("the run ended with an error: " + e.text());
        return false;
    } catch (const std::exception& e) {
        writer_.reset();
        Activity(std::string("StartImport Error: 51 - ") + e.what(), 0);
        CloseFacility(std::string("the run ended with an error: ") + e.what());
        return false;
    }
}

// Only the facility list, the open-facility snapshot and the stop flag are reset here; counters_,
// facilitiesSkipped_, variablesWithoutRecord_ and lastRunNotStored_ go on from whatever they held
// before this call.
bool ImportRun::Walk(VarGathererBase& gatherer, bool testMode) {
    gatherer_ = &gatherer;
    testMode_ = testMode;
    facilityRuns_.clear();
    facilityStart_.reset();
    stoppedOnRequest_ = false;
    source_->TakeRunReport();  // what an earlier run met is not this one's
    Log(std::string("StartImport: About to ") + RecordsName(), 9);
    // A failed load ends the run before any facility record exists.
    if (!LoadRecords(gatherer)) {
        Log("ReadKorvanVelm Failed, import aborted", 0);
        return false;
    }
    Log(std::string("StartImport: ") + RecordsName() + " expand variable metadata complete", 9);

    const std::string user(TextForms::Trim(gatherer.CollectorWriteAsUser));
    // Kept on the context, so it outlives this run.
    context_.lastAuditUser = user;
    Log("StartImport: LastAuditUserDetected set to " + user, 0);

    // The start of the elapsed time that LogSessionStatistics divides by.
    startTimer_ = std::chrono::steady_clock::now();
    gatherer.MoveFirst();
    Log("myVarGatgerer EOF =" + TrueFalse(gatherer.EOF_Facility()) +
            "     varcount=" + std::to_string(gatherer.TotalVariable()),
        0);

    // What the gathering had to leave out is missing from this run as well.
    for (const auto& [facility, why] : gatherer.FacilitiesNotGathered) {
        // Opened and closed at once, so the facility still shows in Summary, with zero counts and
        // the reason.
        OpenFacility(facility, gatherer.FacilID2FacilNameHash.item(facility));
        ++facilitiesSkipped_;
        CloseFacility("skipped: its database could not be reached (" + why + ")");
    }
    // Entries the gathering refused count as variables that could not be read.
    variablesWithoutRecord_ += gatherer.VariableEntriesRefused;

    // LookupLastRun is dereferenced, so the gatherer must have set it.
    CommonLastRun& lastRun = *gatherer.LookupLastRun;
    // Read once for the whole run; each facility's start date is moved by this many minutes.
    const long shift = settings_.WholeNumberOrThrow(Key::StartDateShiftMinute);
    while (!gatherer.EOF_Facility()) {
        // A false ends the walk: later facilities get no record and the session statistics are
        // left to the path that returned false.
        if (!ImportFacility(gatherer, lastRun, shift)) return false;
        gatherer.MoveNext_Facility();
    }
    // A last progress call, with the full count and no variable name.
    if (hooks_.onVariable) hooks_.onVariable(variablesStarted_, gatherer.TotalVariable(), "");
    LogSessionStatistics();
    return true;
}

// The snapshot lets CloseFacility work out what this facility added; clearing endedBy_ keeps an
// earlier facility's reason from being reported for this one.
void ImportRun::OpenFacility(const std::string& id, const std::string& name) {
    FacilityRecord f;
    f.id = id;
    f.name = name;
    facilityRuns_.push_back(std::move(f));
    facilityStart_ = FacilityStart{counters_, variablesWithoutRecord_};
    endedBy_.clear();
}

// Does nothing when no facility is open, so a second call, such as StartImport's handler after
// EndFacilityEarly, keeps the first problem. Example: physicalWrites 120 at open and 150 now give
// valuesWritten 30.
void ImportRun::CloseFacility(const std::string& problem) {
    if (!facilityStart_ || facilityRuns_.empty()) return;
    FacilityRecord& f = facilityRuns_.back();
    f.valuesWritten = counters_.physicalWrites - facilityStart_->counters.physicalWrites;
    f.variablesFailedValidation = counters_.failedValidation - facilityStart_->counters.failedValidation;
    f.variablesUnreadable = variablesWithoutRecord_ - facilityStart_->variablesWithoutRecord;
    f.sourceReadErrors = counters_.sourceFailures - facilityStart_->counters.sourceFailures;
    f.problem = problem;
    facilityStart_.reset();
}

bool ImportRun::ImportFacility(VarGathererBase& gatherer, CommonLastRun& lastRun, long shift) {
    const std::string f = gatherer.Current_Facility();
    const std::string name = gatherer.FacilID2FacilNameHash.item(f);
    // The end date, taken here, is what gets stored as the facility's last run.
    const DateTime e = lastRun.enddate(f);
    Activity("Processing facility '" + name + "' (" + f + ")", 0);
    OpenFacility(f, name);
    // A reason means the lock date could not be read; the facility is skipped and the walk goes on
    // with true.
    if (const auto why = lastRun.LockDateUnreadable(f)) {
        // Without its lock date no value of the facility may be written; the others go on.
        Activity("Facility '" + name + "' (" + f + ") is skipped: its lock date could not be read (" + *why + ").", 0);
        ++facilitiesSkipped_;
        CloseFacility("skipped: its lock date could not be read (" + *why + ")");
        return true;
    }
    if (lastRun.ViolatesLockDate(f)) {
        Activity("Unable to import into '" + name + "' because selected date range violates Lock Date of " +
                     TextForms::SystemDateTime(lastRun.LockDate(f)),
                 0);
        ++facilitiesSkipped_;
        CloseFacility("not imported: the range violates its lock date of " +
                      TextForms::SystemDateTime(lastRun.LockDate(f)));
        return true;
    }
    // With a shift of -60, a start of 06:00 becomes 05:00; the end is never shifted.
    DateTime s = lastRun.StartDate(f);
    const DateTime end = lastRun.enddate(f);
    if (shift != 0) s = s.addMinutes(shift);
    source_->PrepareForNextFacility(gatherer.CollectorTimeZoneOffset, gatherer.CollectorTimeZoneOffset,
                                    gatherer.InterfaceTimezoneOffset);
    Activity("Date Range for import into " + f + " is set to " + TextForms::DisplayDate(s) + " to " +
                 TextForms::DisplayDate(end),
             0);
    // The range shown for the facility is the shifted one.
    facilityRuns_.back().from = s;
    facilityRuns_.back().to = end;
    // The source gets the forecast before any variable of the facility is read.
    PlanReads(gatherer, f, s, end);
    // A new writer for each facility, given its lock date and test mode before any write.
    writer_ = CreateWriter();
    writer_->facilID = f;
    writer_->LockDate = lastRun.LockDate(f);
    writer_->TestMode = testMode_;
    // Staging needs both the run's setting and a writer whose writes may run elsewhere. The stage
    // is made once and reopened for each facility.
    if (stageOutput_ && writer_->WritesOnAnyThread()) {
        if (!stage_) {
            stage_ = std::make_unique<OutputStage>(
                [this](OutputJob& job, std::string& endedBy) { return RunStagedJob(job, endedBy); },
                [this] { return Position(); });
        }
        stage_->Open();
    }
    while (!gatherer.EOF_Variable()) {
        // A variable with no record is counted and passed over, not processed.
        const CommonTypeVarRecPtr record = LookupRecord(f, gatherer.CurrentVariableItem());
        if (record) {
            if (hooks_.onVariable) {
                // What the front end shows follows the values before it.
                if (Staging()) {
                    // Waits for all queued writes so the shown progress never runs ahead of the
                    // values written.
                    stage_->Settle();
                    if (stage_->Failed()) return EndFacilityEarly();
                }
                hooks_.onVariable(variablesStarted_, gatherer.TotalVariable(),
                                  f + "~" + (record->gName().empty() ? record->gScadaTag() : record->gName()));
            }
            // Counted before processing, so a variable that ends the facility is still counted as
            // started.
            ++variablesStarted_;
            if (!ProcessVariable(record, s, end)) return EndFacilityEarly();
        } else {
            ++variablesWithoutRecord_;
        }
        gatherer.MoveNext_Variable();
    }
    // True means a queued write failed after the last variable was read.
    if (CloseStage()) return EndFacilityEarly();
    // The values go to disk before the last run that covers them is stored.
    const bool storesLastRun = !source_->HoldLastRunDate() && storeLastRun_;
    // Set before FinishFacility, so the writer knows the date while it puts the values in place.
    if (storesLastRun) writer_->LastRunToStore = e;
    std::string error;
    // Only the first such text is kept for the summary. valuesWritten is zeroed after
    // CloseFacility, which set it from the counters.
    if (!writer_->FinishFacility(error)) {
        const std::string text = "Writing the values of facility '" + name + "' (" + f + ") failed: " + error +
                                 ". The facility's last run date is not stored.";
        Activity(text, 0);
        if (lastRunNotStored_.empty()) lastRunNotStored_ = text;
        LogSessionStatistics();
        writer_.reset();
        CloseFacility("its values could not be written: " + error);
        facilityRuns_.back().valuesWritten = 0;  // none of them went in
        return false;
    }
    if (storesLastRun) {
        // Taken back when the date turns out not to be stored (LastRunNotStored).
        facilityRuns_.back().lastRunStored = e;
        // On failure the record's problem is the first text kept in lastRunNotStored_, and the
        // walk ends.
        if (!PersistLastRun(gatherer, f, e)) {
            LogSessionStatistics();
            writer_.reset();
            CloseFacility(lastRunNotStored_);
            return false;
        }
    }
    // The writer lives for one facility only.
    writer_.reset();
    CloseFacility("");
    return true;
}

namespace {

// The source's settings of a variable, as ProcessVariable gives them.
VariableReadSettings ReadOf(const CommonTypeVarRec& rec) {
    // Every field is copied from the record; only the filter value is turned into text, by
    // NumberText.
    VariableReadSettings r;
    r.deadBand = rec.gDeadBand();
    r.filterOp = rec.gFilterOperand();
    r.filterTag = rec.gFilterTag();
    r.filterValue = TextForms::NumberText(rec.gFilterValue());
    r.highRange = rec.gHighRangeFilter();
    r.lowRange = rec.gLowRangeFilter();
    r.sourceStatistic = rec.gScadaStat();
    r.sourceTag = rec.gScadaTag();
    return r;
}

}  // namespace

// Builds, for each variable with a source tag that is not a text parameter, every slot window it
// will ask for, and hands the list to the source. Variables without a record are left out.
void ImportRun::PlanReads(VarGathererBase& gatherer, const std::string& facility, DateTime s, DateTime end) {
    IImportSource& src = *source_;
    std::vector<PlannedRead> reads;
    try {
        for (const std::string& item : gatherer.CurrentFacilityItems()) {
            const CommonTypeVarRecPtr record = LookupRecord(facility, item);
            if (!record || record->gScadaTag().empty() || VarTypeFunctions::IsTextParameter(record->gVarType())) {
                continue;
            }
            PlannedRead r{ReadOf(*record), {}};
            CommonTypeDateManager slots(context_.configuration);
            slots.Init(s, end, record, gatherer.CollectorTimeZoneOffset);
            // A negative slot count reserves nothing.
            r.windows.reserve(static_cast<std::size_t>(std::max(slots.NumberOfSlots(), 0)));
            for (; !slots.Eof(); slots.MoveNext()) r.windows.emplace_back(slots.SlotStart(), slots.SlotEnd());
            reads.push_back(std::move(r));
        }
    } catch (...) {
        // Only a forecast: whatever failed here fails again, and is reported,
        // when the variable itself is read.
        reads.clear();
    }
    // Also called after a failure, with an empty list.
    src.PlanReads(std::move(reads));
}

// True means go on with the next variable, also when this one failed validation or the cache found
// no data; false ends the facility.
bool ImportRun::ProcessVariable(const CommonTypeVarRecPtr& recPtr, DateTime s, DateTime end) {
    const CommonTypeVarRec& rec = *recPtr;
    const std::string who = rec.gName() + " (#" + std::to_string(rec.gNumber()) + ")";
    const bool staging = Staging();
    // The variable's job is queued first, so RunStagedJob knows the record before any of its
    // values.
    if (staging) stage_->Add(OutputJob::Kind::Variable).record = recPtr;
    Activity("Processing " + who, 0);
    IImportSource& src = *source_;
    src.PrepareForNextVariable();
    src.VariableSettings(ReadOf(rec));
    // Counted before validation, so variables that fail validation are among the attempted ones.
    ++counters_.attemptedVariables;

    CommonTypeDateManager slots(context_.configuration);
    slots.Init(s, end, recPtr, gatherer_->CollectorTimeZoneOffset);

    if (!src.Validate()) {
        Activity("Validation failed for " + who + ". Skipping import for this variable.", 0);
        ++counters_.failedValidation;
        return true;
    }
    Log("Validation Done, looking into Cache: True", 9);
    const std::int32_t n = slots.NumberOfSlots();
    // Whole days between the start and end dates, never negative. Example: from day 1 to day 4
    // gives 3.
    const std::int64_t d = std::llabs((end.date().seconds() - s.date().seconds()) / DateTime::SecondsPerDay);
    Log("Cache calc NumOfSlots:" + std::to_string(n) + "    NumOfDays: " + std::to_string(d), 9);

    if (ShouldFillCache(n, d)) {
        Log("RunCacheFill", 0);
        const DateTime firstSlot = slots.SlotStart();
        // The cache covers from the earlier of the facility's start and the first slot's start.
        src.StartDate(firstSlot >= s ? s : firstSlot);
        src.enddate(end);
        Log("MyCustomSource dates set", 9);
        bool noData = false;
        if (!ReadWithRetry(ReadKind::Cache, noData)) {
            Log("LoopReadCache Failed", 9);
            return false;
        }
        // No data in the cache skips the variable, not the facility.
        if (noData) {
            Activity("Cache reader could not find data for " + who + ". Skipping import for this variable.", 0);
            return true;
        }
        Activity("Cache was successfully filled with " + std::to_string(static_cast<std::int64_t>(n) * 24) +
                     " Bytes for " + who,
                 1);
    }

    Log("Out of Cache Read, loop to get data", 9);
    // With indirect type on, each write's stamp moves by the collector offset times 60, rounded,
    // in seconds; an offset of 2.5 adds 150 seconds.
    const bool indirect = IndirectTypeOn(context_.configuration);
    const bool throttle = settings_.BooleanOrThrow(Key::PerformanceThrottle);
    const bool text = VarTypeFunctions::IsTextParameter(rec.gVarType());
    while (!slots.Eof()) {
        if (staging) {
            // A value before could not be written: the run ended there.
            if (stage_->Failed()) return false;
            // A write being retried waits here, on the run's own thread.
            stage_->Serve();
        }
        const DateTime slotStart = slots.SlotStart();
        const DateTime slotEnd = slots.SlotEnd();
        const DateTime stamp = slots.KorvanVelmslotDateStamp();
        // A variable without a source tag reads and writes nothing, but its slots still throttle
        // and check for a stop.
        if (!rec.gScadaTag().empty()) {
            src.StartDate(slotStart);
            src.enddate(slotEnd);
            if (Logs(9)) Log("About to call LoopReadSource", 9);
            bool unused = false;
            // noData is set only by cache reads.
            const auto value = ReadWithRetry(text ? ReadKind::Text : ReadKind::Double, unused);
            if (!value) {
                Log("LoopReadSource Failed", 9);
                return false;
            }
            // A null value writes nothing for that slot.
            if (!value->isNull()) {
                const DateTime writeStamp =
                    indirect ? stamp.addSeconds(std::llround(gatherer_->CollectorTimeZoneOffset * 60)) : stamp;
                if (!WriteResult(*value, rec, writeStamp)) return false;
            }
        }
        if (throttle) ThrottlePerformance();
        // Asked after every slot; a stop marks the run as stopped and ends the facility without
        // storing its last run.
        if (hooks_.shouldStop && hooks_.shouldStop()) {
            Activity("Import stopped on request before its end; the facility's last run date is not stored.", 0);
            endedBy_ = "stopped on request before its end";
            stoppedOnRequest_ = true;
            return false;
        }
        slots.MoveNext();
    }
    return true;
}

// Each enabled limit is checked in turn and the first whose measure is below its setpoint asks for
// a fill. Example: 100 slots are 800 bytes, so a bytes setpoint of 1000 asks for one; with the
// cache disabled nothing else is checked.
bool ImportRun::ShouldFillCache(std::int32_t n, std::int64_t d) {
    if (!settings_.Flag(Key::CacheEnabled)) return false;
    if (settings_.Flag(Key::CacheLimitByDataPoints)) {
        const long sp = settings_.WholeNumberOrThrow(Key::CacheLimitByDataPointsSetpoint);
        if (n < sp) {
            Activity("Source Cache Fill Requested due to number of datapoints (" + std::to_string(n) +
                         ") being less than " + std::to_string(sp),
                     1);
            return true;
        }
    }
    if (settings_.Flag(Key::CacheLimitByDays)) {
        const long sp = settings_.WholeNumberOrThrow(Key::CacheLimitByDaysSetpoint);
        if (d < sp) {
            Activity("Source Cache Fill Requested due to number of days (" + std::to_string(d) + ") being less than " +
                         std::to_string(sp),
                     1);
            return true;
        }
    }
    if (settings_.Flag(Key::CacheLimitByBytes)) {
        const long sp = settings_.WholeNumberOrThrow(Key::CacheLimitByBytesSetpoint);
        const std::int64_t bytes = static_cast<std::int64_t>(n) * 8;
        if (bytes < sp) {
            Activity("Source Cache Fill Requested due to number of Bytes (" + std::to_string(bytes) +
                         ") being less than " + std::to_string(sp),
                     1);
            return true;
        }
    }
    return false;
}

// Read once per state of the configuration: every value asks for them.
const ImportRun::Retry& ImportRun::RetrySettings(std::optional<Retry>& kept, Key attemptsKey, Key secondsKey,
                                                 std::optional<Key> keepKey) {
    const std::uint64_t generation = context_.configuration.Generation();
    if (!kept || kept->generation != generation) {
        Retry r;
        r.generation = generation;
        r.attempts = settings_.WholeNumberOrThrow(attemptsKey);
        r.wait = settings_.WholeNumberOrThrow(secondsKey);
        if (keepKey) r.keepSource = settings_.BooleanOrThrow(*keepKey);
        kept = r;
    }
    return *kept;
}

// Attempt i runs while i is at most attempts, so with 3 attempts the fourth turn gives up, and
// with 0 no read is tried at all. noData is set only when a cache fill ends without an execution
// error; the result is then an engaged null value.
std::optional<LooseValue> ImportRun::ReadWithRetry(ReadKind kind, bool& noData) {
    const Retry& retry =
        RetrySettings(sourceRetry_, Key::SourceRecoveryAttempts, Key::SourceRecoverySeconds, Key::StaticCommonImport);
    const long attempts = retry.attempts;
    const long wait = retry.wait;
    const bool keepSource = retry.keepSource;
    IImportSource& src = *source_;
    noData = false;
    for (long i = 1;; ++i) {
        if (i > attempts) {
            const std::string why = src.ExecutionErrorText();
            Activity("Unable to connect to source." + (why.empty() ? std::string() : " " + why), 0);
            endedBy_ = "the source could not be read" + (why.empty() ? std::string() : " (" + why + ")");
            return std::nullopt;
        }
        const char* prefix = kind == ReadKind::Cache ? "CACHE_FILL_Query(): "
                                                     : (kind == ReadKind::Text ? "TXT_Query(): " : "DBL_Query(): ");
        if (Logs(3)) Log(prefix + src.LogCustomSourceQuery(), 3);
        bool executionError = false;
        LooseValue value = LooseValue::null();
        // The query prefix only labels the log line.
        if (kind == ReadKind::Cache) {
            // A fill that met an execution error is retried like a value read, not taken for "no data".
            if (!src.CacheFill(executionError) && !executionError) {
                noData = true;
                return value;
            }
        } else if (kind == ReadKind::Text) {
            value = src.GetTextResult(executionError);
        } else {
            value = src.GetDoubleResult(executionError);
        }
        // Each failed attempt counts as a source failure, also the ones later retried.
        if (executionError) {
            ++counters_.sourceFailures;
            if (src.ExecutionErrorLasts()) {
                // No permission, ...: waiting and asking again cannot clear it.
                std::string why = src.ExecutionErrorText();
                if (!why.empty() && why.back() != '.') why += '.';
                Activity("Unable to read source: " + why + " Trying again cannot clear this.", 0);
                return std::nullopt;
            }
            // The retries take a while: say at once what is missing, not only at the end.
            if (i == 1 && attempts > 0) {
                const std::string why = src.ExecutionErrorText();
                if (!why.empty()) {
                    Activity(why + " Trying again " + std::to_string(attempts) + " time(s), " + std::to_string(wait) +
                                 " seconds apart.",
                             0);
                }
            }
            // The count shown is what is left: with 3 attempts, the first failure says 3, the
            // second 2.
            Activity(
                "Connection error occured while communicating with source. Will attempt to re-connect to source for " +
                    std::to_string(attempts - i + 1) + " times",
                1);
            Activity("Waiting for " + std::to_string(wait) + " seconds before attempting to re-connect ... ", 1);
            // Settles the queued writes before waiting, so a failed write ends the read instead of
            // being waited on.
            if (!OutputBeforeWritten()) return std::nullopt;
            // Unless the source is to be kept, its connection is dropped before each wait.
            if (!keepSource) src.DestroyConnection();
            Sleep(wait * 1000);
            DoEvents();
            continue;
        }
        // Only reads that met no execution error count as physical reads.
        ++counters_.physicalReads;
        return value;
    }
}

// Skips a slot already written when the run asks for that. Numbers are scaled by the record's
// factor and rounded to its decimal places; 9999 leaves them unrounded. A value that is not a
// number throws a ZepError, which StartImport reports.
bool ImportRun::WriteResult(const LooseValue& value, const CommonTypeVarRec& rec, DateTime stamp) {
    if (SkipsWrittenData() && IsDataWritten(rec, stamp)) {
        Log("Variable '" + std::to_string(rec.gID()) + "' for " + TextForms::DisplayDate(stamp) +
                " was not written as it was previously written",
            9);
        return true;
    }
    const Retry& retry =
        RetrySettings(targetRetry_, Key::TargetRecoveryAttempts, Key::TargetRecoverySeconds, std::nullopt);
    // A text parameter is written with this number left at 1.
    double number = 1;
    std::string text;
    const bool isText = VarTypeFunctions::IsTextParameter(rec.gVarType());
    if (isText) {
        text = value.toText();
    } else {
        const auto v = value.toDouble();
        if (!v)
            throw ZepError(ZepErrors::TypeMismatch,
                           "Type mismatch: the source gave '" + value.toText() + "' for a number");
        number = *v * rec.gScadaFactor();
        if (!std::isfinite(number)) return true;  // overflow: the value is dropped
        if (rec.gDecPlaces() != 9999) number = RoundTo(number, rec.gDecPlaces());
    }
    if (Staging()) {
        // The job carries the read side's position, which CloseStage restores when this write
        // fails.
        OutputJob& job = stage_->Add(OutputJob::Kind::Value, Position());
        job.isText = isText;
        job.stamp = stamp;
        job.number = number;
        if (isText) job.text = std::move(text);
        job.attempts = retry.attempts;
        job.wait = retry.wait;
        // Success only means the job was queued and no earlier queued write has failed.
        return !stage_->Failed();
    }
    // A number's text is made here, or for a queued job on the write side in RunStagedJob.
    if (!isText) text = TextForms::RoundedNumberText(number, rec.gDecPlaces());
    switch (WriteValue(rec, stamp, number, text, retry.attempts, retry.wait, counters_)) {
        case WriteEnd::Written:
            return true;
        case WriteEnd::AttemptsUsedUp:
            endedBy_ = "a value could not be written to the target";
            return false;
        case WriteEnd::CannotClear:
            // A write that cannot be cleared ends the facility with endedBy_ left as it is.
            break;
    }
    return false;
}

// Retries like ReadWithRetry: with attempts at 0 no write is tried. The caller passes its own
// Counters, so queued writes count in writeSide_ and are added into counters_ by CloseStage. A
// lasting failure from the writer stops the retries at once.
ImportRun::WriteEnd ImportRun::WriteValue(const CommonTypeVarRec& rec, DateTime stamp, double number,
                                          const std::string& text, long attempts, long wait, Counters& counts) {
    for (long i = 1;; ++i) {
        if (i > attempts) {
            Activity("Unable to connect to Korvan Velm.", 0);
            return WriteEnd::AttemptsUsedUp;
        }
        if (Logs(9)) {
            Log("About to write " + rec.gVarType() + " " + std::to_string(rec.gID()) + " " +
                    TextForms::SystemDateTime(stamp) + " " + TextForms::NumberText(number) + " " + text + " " +
                    std::to_string(rec.gDataApproval()),
                9);
        }
        if (writer_->WriteToKorvanVelm(rec.gVarType(), rec.gID(), stamp, number, text, rec.gDataApproval(),
                                       rec.gScadaTag(), rec.gStopTimeMinutes(), rec.gScadaStat())) {
            LogWriteOutcome(rec, text, counts);
            return WriteEnd::Written;
        }
        ++counts.targetFailures;
        if (const std::string lasting = writer_->LastingFailure(); !lasting.empty()) {
            // No space, no permission, ...: waiting and writing again cannot clear it.
            Activity("Unable to write the values: " + lasting + ". Trying again cannot clear this.", 0);
            return WriteEnd::CannotClear;
        }
        Activity(
            "Connection error occured while communicating with Korvan Velm. Will attempt to re-connect to source for " +
                std::to_string(attempts - i + 1) + " times",
            1);
        Activity("Waiting for " + std::to_string(wait) + " seconds before attempting to re-connect ... ", 1);
        // The connection is dropped before every wait, unlike the source, which may keep its
        // connection.
        writer_->DestroyConnection();
        Sleep(wait * 1000);
        DoEvents();
    }
}

bool ImportRun::Staging() const { return stage_ && stage_->IsOpen(); }

// The read-side counters at the moment a job is queued; only these can be rolled back when the job
// fails.
ImportPosition ImportRun::Position() const {
    return ImportPosition{counters_.physicalReads,    counters_.sourceFailures, counters_.attemptedVariables,
                          counters_.failedValidation, variablesStarted_,        variablesWithoutRecord_};
}

bool ImportRun::OutputBeforeWritten() {
    // The stage's own thread, or no stage: nothing waits for it.
    if (!Staging() || ThreadLineDeferral() != stage_.get()) return true;
    stage_->Settle();
    return !stage_->Failed();
}

// Runs on the stage's thread, in queue order: a Variable job sets the record that the Value jobs
// after it use.
bool ImportRun::RunStagedJob(OutputJob& job, std::string& endedBy) {
    if (job.kind == OutputJob::Kind::Variable) {
        writeSide_.record = std::move(job.record);
        return true;
    }
    const CommonTypeVarRec& rec = *writeSide_.record;
    if (!job.isText) job.text = TextForms::RoundedNumberText(job.number, rec.gDecPlaces());
    switch (WriteValue(rec, job.stamp, job.number, job.text, job.attempts, job.wait, writeSide_.counts)) {
        case WriteEnd::Written:
            return true;
        case WriteEnd::AttemptsUsedUp:
            endedBy = "a value could not be written to the target";
            return false;
        case WriteEnd::CannotClear:
            break;
    }
    return false;
}

// True only when a stage was open and one of its writes failed. The write counts are merged and
// cleared each time; on a failure the read-side counters are put back to the failing job's
// position, its reason is taken, a stop request no longer counts, and a stored exception is
// rethrown.
bool ImportRun::CloseStage() {
    if (!Staging()) return false;
    stage_->Close();
    writeSide_.record.reset();
    Counters& staged = writeSide_.counts;
    counters_.logicalWrites += staged.logicalWrites;
    counters_.physicalWrites += staged.physicalWrites;
    counters_.skippedWrites += staged.skippedWrites;
    counters_.targetFailures += staged.targetFailures;
    staged = {};
    if (!stage_->Failed()) return false;
    const ImportPosition& at = stage_->FailedAt();
    counters_.physicalReads = at.physicalReads;
    counters_.sourceFailures = at.sourceFailures;
    counters_.attemptedVariables = at.attemptedVariables;
    counters_.failedValidation = at.failedValidation;
    variablesStarted_ = at.variablesStarted;
    variablesWithoutRecord_ = at.variablesWithoutRecord;
    endedBy_ = stage_->EndedBy();
    stoppedOnRequest_ = false;
    if (stage_->Error()) std::rethrow_exception(stage_->Error());
    return true;
}

// Always false; used wherever a facility ends before its values are finished, so its last run is
// never stored.
bool ImportRun::EndFacilityEarly() {
    CloseStage();
    LogSessionStatistics();
    writer_.reset();
    CloseFacility(endedBy_.empty() ? std::string("the run ended here") : endedBy_);
    return false;
}

// Reads the flags the writer set on its last write. Logical writes are shown at level 0, writes
// blocked by approval or lock date at level 1.
void ImportRun::LogWriteOutcome(const CommonTypeVarRec& rec, const std::string& text, Counters& counts) {
    // Made anew for each value, in a buffer kept from one to the next.
    std::string& line = writeSide_.line;
    line.clear();
    // A test run decides every write as a real one does, but leaves a target that honours test mode alone.
    line += testMode_ && !writer_->WritesInTestMode() ? "Would write " : "Wrote ";
    TextForms::AppendDisplayDateMinutes(line, writer_->PerfromedWriteDateStamp);
    line += "  ";
    line += rec.gFacilID();
    line += ':';
    char number[16];
    // The record's number is appended without making a temporary string.
    line.append(number, std::to_chars(number, number + sizeof number, rec.gNumber()).ptr);
    line += '\t';
    line += rec.gName();
    line += '\t';
    // A value's text comes from a data file (and may be of any length):
    // shown cut, and without control characters that could steer the
    // console or break the log's lines.
    TextForms::AppendExcerpt(line, text, kShownValueLength);
    line += ' ';
    line += rec.gUnits();
    if (writer_->PerfromedLogicalWrite) {
        ++counts.logicalWrites;
        Activity(line, 0);
    }
    if (writer_->PerfromedPhysicalWrite) ++counts.physicalWrites;
    if (writer_->ApprovalLevelDisabledWrite) {
        ++counts.skippedWrites;
        Activity("Approval Level of Data (Or Lock Date) disallowed interface to write record '" + line + "'", 1);
    }
}

// Settles queued writes first and does nothing if one failed. The wait is checked on every call:
// no number, a fraction or a value outside the rule's range gives a message and no sleep. Example:
// 250 sleeps 250 milliseconds, with DoEvents before or after as the settings say.
void ImportRun::ThrottlePerformance() {
    if (!OutputBeforeWritten()) return;
    const auto v = settings_.Number(Key::PerformancePollWait);
    const std::string prefix = "Error in ThrottlePerformance : Artificial Wait between Source Polling ";
    if (!v) {
        Activity(prefix + "needs to be a whole number between 1 and 9999. Artificial Wait between Source Polling is: 0",
                 0);
        return;
    }
    const std::string shown = TextForms::NumberText(*v);
    if (*v != std::floor(*v)) {
        Activity(prefix + "needs to be a whole number. Artificial Wait between Source Polling is: " + shown, 0);
        return;
    }
    if (*v > static_cast<double>(SettingRules::Find(Key::PerformancePollWait)->hi)) {
        Activity(prefix + "is not less than 10,000. Artificial Wait between Source Polling is: " + shown, 0);
        return;
    }
    if (*v < static_cast<double>(SettingRules::Find(Key::PerformancePollWait)->lo)) {
        Activity(prefix + "is not greater than 0. Artificial Wait between Source Polling is: " + shown, 0);
        return;
    }
    Log("Throttle = True. System will sleep " + shown + " milliseconds between queries.", 9);
    if (settings_.BooleanOrThrow(Key::PerformanceMsgBefore)) {
        Log("Processing DoEvents before putting the system to sleep. MsgBefore = True", 9);
        DoEvents();
    } else {
        Log("Skipping DoEvents before putting the system to sleep. MsgBefore = False", 9);
    }
    Log("Program will sleep for " + shown + " milliseconds.", 9);
    Sleep(static_cast<long>(*v));
    if (settings_.BooleanOrThrow(Key::PerformanceMsgAfter)) {
        Log("Processing DoEvents after putting the system to sleep. MsgAfter = True", 9);
        DoEvents();
    } else {
        Log("Skipping DoEvents after putting the system to sleep. MsgAfter = False", 9);
    }
}

void ImportRun::LogSessionStatistics() {
    // Elapsed time is floored at 0.00001 seconds so the rates below never divide by zero; 500
    // reads in 20 seconds show 25.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTimer_).count();
    if (elapsed < 0.00001) elapsed = 0.00001;
    auto line = [&](const char* label, const std::string& value) {
        Activity(std::string(" ") + label + "\t" + value, 0);
    };
    Activity("Session Statistics :", 0);
    line("# of Physical Read Transactions   : ", std::to_string(counters_.physicalReads));
    line("# of Logical Write Transactions   : ", std::to_string(counters_.logicalWrites));
    line("# of Physical Write Transactions  : ", std::to_string(counters_.physicalWrites));
    line("# of Skipped Write Transactions   : ", std::to_string(counters_.skippedWrites));
    line("# of Source Connection Failures   : ", std::to_string(counters_.sourceFailures));
    line("# of Target Connection Failures   : ", std::to_string(counters_.targetFailures));
    line("# of Attempted Variables          : ", std::to_string(counters_.attemptedVariables));
    line("# of Variables to Fail Validation : ", std::to_string(counters_.failedValidation));
    line("# Seconds Elapsed                 : ", TextForms::NumberText(RoundTo(elapsed, 0)));
    line("# Read Transactions per Second    : ", TextForms::NumberText(RoundTo(counters_.physicalReads / elapsed, 2)));
    line("# Write Transactions  per Second  : ", TextForms::NumberText(RoundTo(counters_.logicalWrites / elapsed, 2)));
    Activity("", 0);
}

// Every record of the facility loses its stored date; a record keeps an earlier problem if it has
// one.
void ImportRun::LastRunNotStored(const std::string& facility, const std::string& text) {
    Activity(text, 0);
    if (lastRunNotStored_.empty()) lastRunNotStored_ = text;
    // Also after the facility's walk, when the date was to be stored once the output is in place.
    for (FacilityRecord& f : facilityRuns_) {
        if (f.id != facility) continue;
        f.lastRunStored.reset();
        if (f.problem.empty()) f.problem = text;
    }
}

// sourceReads counts failed reads too; the source's report is taken here, as Walk takes it at the
// start.
ImportRunSummary ImportRun::Summary() {
    ImportRunSummary s;
    s.variablesFailedValidation = counters_.failedValidation;
    s.variablesWithoutRecord = variablesWithoutRecord_;
    s.variablesAttempted = counters_.attemptedVariables;
    s.sourceReads = counters_.physicalReads + counters_.sourceFailures;
    s.sourceErrors = counters_.sourceFailures;
    s.facilitiesSkipped = facilitiesSkipped_;
    s.lastRunNotStored = lastRunNotStored_;
    if (source_) s.source = source_->TakeRunReport();
    s.facilities = facilityRuns_;
    s.stoppedOnRequest = stoppedOnRequest_;
    // The values written are the facilities' sums, so a facility whose values could not be
    // finished adds none.
    for (const FacilityRecord& f : facilityRuns_) s.valuesWritten += f.valuesWritten;
    return s;
}

bool ImportRunSummary::HasProblems() const {
    return variablesFailedValidation > 0 || variablesWithoutRecord > 0 || sourceErrors > 0 || facilitiesSkipped > 0 ||
           !source.filesSkipped.empty() || !source.tagsInNoFile.empty() || !source.tagsNotRead.empty() ||
           uploadFailed || ReadNothing();
}

namespace {
// Variables were tried and reads made, and the source knows its files, yet no data file was read
// or left alone.
bool NoFileRead(const ImportRunSummary& s) {
    return s.variablesAttempted > 0 && s.sourceReads > 0 && s.source.known && s.source.filesRead == 0 &&
           s.source.filesLeftAlone == 0;
}
}  // namespace

// Also true when no variable was attempted but some had no record.
bool ImportRunSummary::ReadNothing() const {
    return NoFileRead(*this) || (variablesAttempted == 0 && variablesWithoutRecord > 0);
}

// Variables without a record are counted once either way: all of them in the first branch when
// none was attempted, or at the later step otherwise. Example: 10 attempted, no file read, 2
// without record and 1 failed validation give 1 + 2 + 1 = 4.
std::int32_t ImportRunSummary::ProblemCount() const {
    std::int32_t n = 0;
    if (variablesAttempted == 0 && variablesWithoutRecord > 0) {
        n += variablesWithoutRecord;
    } else if (ReadNothing()) {
        n += 1;
    }
    if (variablesAttempted > 0) n += variablesWithoutRecord;
    n += variablesFailedValidation + sourceErrors + facilitiesSkipped;
    n += static_cast<std::int32_t>(source.filesSkipped.size() + source.tagsInNoFile.size() + source.tagsNotRead.size());
    if (uploadFailed) n += 1;
    return n;
}

// Empty when there is nothing to report; otherwise one line joining the parts with semicolons,
// such as "Import finished with problems: 2 source read(s) failed; 1 facility(s) skipped."
std::string ImportRunSummary::ProblemsLine() const {
    std::vector<std::string> parts;
    if (variablesAttempted == 0 && variablesWithoutRecord > 0) {
        parts.push_back("no variable could be read");
    } else if (NoFileRead(*this)) {
        parts.push_back(source.filesFound == 0 ? "no data file matched in the source folder"
                                               : "no data file could be read");
    }
    auto count = [&](std::int32_t n, const char* what) {
        if (n > 0) parts.push_back(std::to_string(n) + " " + what);
    };
    if (variablesAttempted > 0) count(variablesWithoutRecord, "variable(s) could not be read");
    count(variablesFailedValidation, "variable(s) failed validation");
    count(sourceErrors, "source read(s) failed");
    count(facilitiesSkipped, "facility(s) skipped");
    // The count, what, and the first few names.
    auto named = [&](const std::vector<std::string>& names, const char* what) {
        if (names.empty()) return;
        std::string shown;
        // Shows at most five names, then ", ..." when there are more.
        for (std::size_t i = 0; i < names.size() && i < 5; ++i) shown += (i ? ", " : "") + names[i];
        if (names.size() > 5) shown += ", ...";
        parts.push_back(std::to_string(names.size()) + " " + what + " (" + shown + ")");
    };
    named(source.filesSkipped, "data file(s) skipped");
    named(source.tagsInNoFile, "source tag(s) in no data file");
    named(source.tagsNotRead, "source tag(s) not read: a data file lacks them");
    if (uploadFailed) parts.push_back("the file upload failed");
    if (parts.empty()) return {};
    std::string line = "Import finished with problems: ";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "") + parts[i];
    return line + ".";
}
