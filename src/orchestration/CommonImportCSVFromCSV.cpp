/*
 * Runs the import of the database-free setup. Variables come from a CSV list through
 * CommonVarGathererCSV, values go to the CSV output file, and one last-run date is kept in the
 * configuration instead of per facility. StartImport saves the gatherer and prepares the shared
 * CsvOutputRun. The base ImportRun then walks the facilities through LoadRecords, LookupRecord,
 * CreateWriter and PersistLastRun. FinishInterruptedAppend is static, so it can run before the
 * date range is chosen.
 */
#include "orchestration/CommonImportCSVFromCSV.h"

#include "base/TextForms.h"
#include "csvfiles/AppendIntent.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "orchestration/ImportRunSetup.h"

CommonImportCSVFromCSV::CommonImportCSVFromCSV(ProcessWide& pw, std::shared_ptr<IImportSource> source,
                                               ImportRunHooks hooks)
    : ImportRun(RunContextOf(pw), std::move(source), std::move(hooks)), pw_(pw), records_(pw) {}

namespace {
// The last run of the database-free setup, kept in the configuration.
bool StoreDefaultLastRun(ProcessWide& pw, DateTime end, std::string& why) {
    // The item is set in pw.gConfiguration first and the file is saved after. If the save fails,
    // the item stays set in memory and the reason is returned in why.
    pw.gConfiguration.setItem(Key::DefaultLastRun, TextForms::ConfigDate(end));
    return SaveConfiguration(pw, &why);
}

std::string IntentPath(const ProcessWide& pw) {
    // An empty result means there is no program folder, so no intent file is used.
    return pw.programFolder.empty() ? std::string() : AppendIntent::PathIn(pw.programFolder);
}
}  // namespace

bool CommonImportCSVFromCSV::FinishInterruptedAppend(ProcessWide& pw, std::string& failure) {
    const std::string path = IntentPath(pw);
    // With no intent file there is nothing to finish, so the import may go on.
    if (path.empty()) return true;
    // The leading :: calls the free function of the same name, not this static member. The
    // facility argument is ignored because the configuration holds one date for the whole setup.
    return ::FinishInterruptedAppend(
        pw, path, AppendIntent::kConfiguration,
        [&pw](const std::string&, DateTime end, std::string& error) {
            std::string why;
            if (StoreDefaultLastRun(pw, end, why)) return true;
            // The error text names the configuration file path and the reason the save failed.
            error = "it could not be saved in " + pw.gConfiguration.path() + ": " + why;
            return false;
        },
        failure);
}

bool CommonImportCSVFromCSV::StartImport(CommonVarGathererCSV& gatherer, bool testMode) {
    csvGatherer_ = &gatherer;
    output_.intentPath = IntentPath(pw_);
    // This uses the same keeper that FinishInterruptedAppend passes, namely the configuration.
    output_.lastRunKeeper = AppendIntent::kConfiguration;
    return output_.Finish(pw_, ImportRun::StartImport(gatherer, testMode));
}

// The argument is ignored. The records come from the CSV gatherer saved by StartImport, so
// StartImport must run first.
bool CommonImportCSVFromCSV::LoadRecords(VarGathererBase&) { return records_.ReadKorvanVelmCSV(*csvGatherer_); }

CommonTypeVarRecPtr CommonImportCSVFromCSV::LookupRecord(const std::string& facility, const std::string& item) {
    // Items are looked up by their text as given, unlike the database run, which parses them as
    // numbers.
    return records_.GetVarRecordCSV(facility, item);
}

std::unique_ptr<IFacilityWriter> CommonImportCSVFromCSV::CreateWriter() {
    auto writer = std::make_unique<CommonFacilityWriterCSV>(pw_, output_);
    outputFile_ = writer->FileName();
    return writer;
}

// Gatherer and facility are ignored. Each call writes the same end date into the same
// configuration item, so a later facility's call overwrites an earlier one's.
bool CommonImportCSVFromCSV::PersistLastRun(VarGathererBase&, const std::string&, DateTime end) {
    return output_.StoreAfterOutput([this, end] {
        std::string why;
        if (StoreDefaultLastRun(pw_, end, why)) return true;
        // An append whose date is not stored is finished by the next run (AppendIntent).
        LastRunNotStored(CommonVarGathererCSV::FacilityName,
                         "The last run date " + TextForms::ConfigDate(end) + " could not be saved in " +
                             pw_.gConfiguration.path() + ": " + why +
                             (output_.AppendPending() ? ". The next run stores it before it imports anything."
                                                      : ". The next run imports the same period again."));
        // A false return reports the date as not stored after the message above.
        return false;
    });
}
