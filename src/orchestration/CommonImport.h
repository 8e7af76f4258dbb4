#pragma once

#include "import/ImportRun.h"
#include "targetdb/CommonTypeVarVelm.h"
#include "targetdb/VelmConnections.h"

class CommonVarGatherer;

// The import run of production: the variables linked to the collector in
// Velm, their values written into Velm through the facility writer. With
// "OPTIONS\DONT_OVERWRITE_VELM" at "YES" a slot that already holds a value
// is left alone. A facility's last run is stored in y5_server_run.
class CommonImport : public ImportRun {
public:
    // `dontOverwrite` as ReadDontOverwrite gives it.
    CommonImport(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks, bool dontOverwrite,
                 DbConnectionFactory factory = {});
    // Whether slots that hold a value are left alone, said in the activity
    // when so; read before the run takes its source.
    static bool ReadDontOverwrite(ProcessWide& pw);

    bool StartImport(CommonVarGatherer& gatherer, bool testMode);

    bool DontOverwrite() const { return dontOverwrite_; }

protected:
    const char* RecordsName() const override { return "ReadKorvanVelm"; }
    bool LoadRecords(VarGathererBase& gatherer) override;
    CommonTypeVarRecPtr LookupRecord(const std::string& facility, const std::string& variableItem) override;
    std::unique_ptr<IFacilityWriter> CreateWriter() override;
    bool IsDataWritten(const CommonTypeVarRec& record, DateTime& stamp) override;
    bool SkipsWrittenData() const override { return dontOverwrite_; }
    bool PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) override;

private:
    ProcessWide& pw_;
    CommonVarGatherer* dbGatherer_ = nullptr;
    CommonTypeVarVelm records_;
    DbConnectionFactory factory_;
    bool dontOverwrite_ = false;
};
