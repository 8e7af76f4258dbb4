#include "orchestration/CommonImportCSVFromCSV.h"

#include "base/TextForms.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "orchestration/ImportRunSetup.h"

CommonImportCSVFromCSV::CommonImportCSVFromCSV(ProcessWide& pw, std::shared_ptr<IImportSource> source,
                                               ImportRunHooks hooks)
    : ImportRun(RunContextOf(pw), std::move(source), std::move(hooks)), pw_(pw), records_(pw) {}

bool CommonImportCSVFromCSV::StartImport(CommonVarGathererCSV& gatherer, bool testMode) {
    csvGatherer_ = &gatherer;
    return output_.Finish(pw_, ImportRun::StartImport(gatherer, testMode));
}

bool CommonImportCSVFromCSV::LoadRecords(VarGathererBase&) { return records_.ReadKorvanVelmCSV(*csvGatherer_); }

CommonTypeVarRecPtr CommonImportCSVFromCSV::LookupRecord(const std::string& facility, const std::string& item) {
    return records_.GetVarRecordCSV(facility, item);
}

std::unique_ptr<IFacilityWriter> CommonImportCSVFromCSV::CreateWriter() {
    auto writer = std::make_unique<CommonFacilityWriterCSV>(pw_, output_);
    outputFile_ = writer->FileName();
    return writer;
}

bool CommonImportCSVFromCSV::PersistLastRun(VarGathererBase&, const std::string&, DateTime end) {
    return output_.StoreAfterOutput([this, end] {
        const std::string date = TextForms::ConfigDate(end);
        pw_.gConfiguration.setItem(Key::DefaultLastRun, date);
        std::string why;
        if (SaveConfiguration(pw_, &why)) return true;
        LastRunNotStored(CommonVarGathererCSV::FacilityName, "The last run date " + date + " could not be saved in " +
                                                                 pw_.gConfiguration.path() + ": " + why +
                                                                 ". The next run imports the same period again.");
        return false;
    });
}
