/*
 * Runs the generic import for the database gatherer. StartImport keeps the gatherer, LoadRecords
 * reads variable records through it, items are looked up by numeric id, and each facility gets a
 * CommonFacilityWriter on the shared connection factory. IsDataWritten asks a facility's data
 * table whether a row already exists at the variable's slot. PersistLastRun stores a run's end
 * date, or records why it was not stored.
 */
#include "orchestration/CommonImport.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/VarTypeFunctions.h"
#include "orchestration/ImportRunSetup.h"
#include "platform/DbConnection.h"
#include "targetdb/CommonFacilityWriter.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/DataTableLookup.h"

namespace {
std::int32_t ItemId(const std::string& item) {
    const auto n = TextForms::ParseNumber(item);
    // An item that does not parse as a number looks up id 0.
    return n ? static_cast<std::int32_t>(*n) : 0;
}
}  // namespace

CommonImport::CommonImport(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks,
                           bool dontOverwrite, DbConnectionFactory factory)
    : ImportRun(RunContextOf(pw), std::move(source), std::move(hooks)),
      pw_(pw),
      records_(pw),
      factory_(DefaultConnectionFactory(std::move(factory))),
      dontOverwrite_(dontOverwrite) {}

bool CommonImport::ReadDontOverwrite(ProcessWide& pw) {
    const bool dontOverwrite = SettingsReader(pw.gConfiguration).Flag(Key::DontOverwriteVelm);
    // Logged at level 0, and only when the flag is on.
    if (dontOverwrite) LogActivity(pw, "Configuration set to 'Not' overwrite Velm data", 0);
    return dontOverwrite;
}

bool CommonImport::StartImport(CommonVarGatherer& gatherer, bool testMode) {
    // LoadRecords ignores its argument and reads through this pointer, so the pointer is set
    // before the base run starts; the gatherer must outlive the run.
    dbGatherer_ = &gatherer;
    return ImportRun::StartImport(gatherer, testMode);
}

bool CommonImport::LoadRecords(VarGathererBase&) { return records_.ReadKorvanVelm(*dbGatherer_); }

CommonTypeVarRecPtr CommonImport::LookupRecord(const std::string& facility, const std::string& item) {
    return records_.GetVarRecord(facility, ItemId(item));
}

std::unique_ptr<IFacilityWriter> CommonImport::CreateWriter() {
    return std::make_unique<CommonFacilityWriter>(pw_, factory_);
}

bool CommonImport::IsDataWritten(const CommonTypeVarRec& record, DateTime& stamp) {
    const std::string& code = record.gVarType();
    // The caller's stamp is changed here: a daily code keeps only its date, and other codes drop
    // to their slot start, so an hourly code at 14:37 becomes 14:00.
    stamp = VarTypeFunctions::IsDaily(code) ? stamp.date() : VarTypeFunctions::SlotDateStamp(stamp, code);
    VelmOpenFailure why;
    std::string error;
    auto cnn = OpenVelmConnection(pw_, factory_, record.gFacilID(), why, error);
    // A manager failure returns false with no log line; any other open failure is logged at level
    // 9.
    if (why == VelmOpenFailure::Manager) return false;
    if (!cnn) {
        pw_.gLog.WriteLog("IsDataWritten: " + error, 9);
        return false;
    }
    try {
        const bool written = DataTableHoldsRow(*cnn, code, record.gID(), stamp, pw_.gDbType);
        // The connection is closed on both the result path and the ZepError path; other exceptions
        // pass on.
        cnn->Close();
        return written;
    } catch (const ZepError& e) {
        cnn->Close();
        pw_.gLog.WriteLog("IsDataWritten: " + std::to_string(e.number()) + "-" + e.description(), 9);
        return false;
    }
}

bool CommonImport::PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) {
    std::string error;
    if (CommonLastRunStore::PersistLastRunDate(*gatherer.LookupLastRun, pw_, gatherer.CollectorID, facility, end,
                                               factory_, &error)) {
        return true;
    }
    // On failure the facility is recorded with a text built from its end date and the store's
    // error.
    LastRunNotStored(facility, CommonLastRunStore::NotPersistedText(facility, end, error));
    return false;
}
