/*
 * Imports the collector's database-linked variables but writes their values to a CSV output file
 * instead of the database. StartImport saves the gatherer, fills the shared CsvOutputRun with the
 * intent path and last-run keeper, settles any interrupted append, and then hands the walk to
 * ImportRun::StartImport. The base run then calls LoadRecords, LookupRecord, CreateWriter and
 * PersistLastRun. Every writer and PersistLastRun work through the same output_, so a last-run
 * date is stored only through its StoreAfterOutput. dbGatherer_ must be set by StartImport before
 * the base run calls any of these.
 */
#include "orchestration/CommonImportCSV.h"

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "orchestration/ImportRunSetup.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/CommonVarGatherer.h"

CommonImportCSV::CommonImportCSV(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks)
    : ImportRun(RunContextOf(pw), std::move(source), std::move(hooks)), pw_(pw), records_(pw) {}

bool CommonImportCSV::StartImport(CommonVarGatherer& gatherer, bool testMode) {
    dbGatherer_ = &gatherer;
    // An empty program folder leaves intentPath empty, and the check below then skips the
    // interrupted-append step.
    output_.intentPath = pw_.programFolder.empty() ? std::string() : AppendIntent::PathIn(pw_.programFolder);
    output_.lastRunKeeper = AppendIntent::CollectorKeeper(gatherer.CollectorID);
    if (!output_.intentPath.empty()) {
        // The append of a run stopped before its last run was stored is
        // finished (the date stored, and this run starts from it) or undone.
        std::string failure;
        const bool ok = FinishInterruptedAppend(
            pw_, output_.intentPath, output_.lastRunKeeper,
            [this, &gatherer](const std::string& facility, DateTime end, std::string& error) {
                // The callback stores the date in the database for the facility named by the
                // intent. On success, and only when this run stores last runs, it also updates the
                // gatherer's in-memory last run, keyed by the upper-cased facility name.
                if (!CommonLastRunStore::PersistLastRunDate(*gatherer.LookupLastRun, pw_, gatherer.CollectorID,
                                                            facility, end, gatherer.connectionFactory(), &error)) {
                    return false;
                }
                if (StoresLastRun()) gatherer.LookupLastRun->SetStoredLastRun(TextForms::Upper(facility), end);
                return true;
            },
            failure);
        if (!ok) {
            // The failure is not tied to a facility, so the facility argument is empty.
            LastRunNotStored("", failure);
            return false;
        }
    }
    // The base run's result goes through output_.Finish, and Finish's return is the import's
    // result.
    return output_.Finish(pw_, ImportRun::StartImport(gatherer, testMode));
}

// The argument is ignored. The records come from the gatherer saved by StartImport, so StartImport
// must run first.
bool CommonImportCSV::LoadRecords(VarGathererBase&) { return records_.ReadKorvanVelm(*dbGatherer_); }

CommonTypeVarRecPtr CommonImportCSV::LookupRecord(const std::string& facility, const std::string& item) {
    // The item text is parsed as a number and converted to a 32-bit integer. For example, "12"
    // looks up 12, and text that does not parse, such as "abc", looks up 0.
    const auto n = TextForms::ParseNumber(item);
    return records_.GetVarRecord(facility, n ? static_cast<std::int32_t>(*n) : 0);
}

std::unique_ptr<IFacilityWriter> CommonImportCSV::CreateWriter() {
    // Each facility gets a new writer over the same output_. Because outputFile_ is overwritten
    // each time, it ends up naming the last facility's file.
    auto writer = std::make_unique<CommonFacilityWriterCSV>(pw_, output_);
    outputFile_ = writer->FileName();
    return writer;
}

bool CommonImportCSV::PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) {
    // The store is wrapped in output_.StoreAfterOutput. On failure, the message reports whether an
    // append is still pending.
    return output_.StoreAfterOutput([this, &gatherer, facility, end] {
        std::string error;
        if (CommonLastRunStore::PersistLastRunDate(*gatherer.LookupLastRun, pw_, gatherer.CollectorID, facility, end,
                                                   dbGatherer_->connectionFactory(), &error)) {
            return true;
        }
        LastRunNotStored(facility, CommonLastRunStore::NotPersistedText(facility, end, error, output_.AppendPending()));
        return false;
    });
}
