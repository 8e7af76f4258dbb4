#pragma once

#include "csvfiles/CommonFacilityWriterCSV.h"
#include "import/ImportRun.h"
#include "targetdb/CommonTypeVarVelm.h"

class CommonVarGatherer;

// The variables linked to the collector in Velm, their values written into
// the CSV output file instead of the database. A facility's last run is
// still stored in y5_server_run.
class CommonImportCSV : public ImportRun {
public:
    CommonImportCSV(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks = {});

    // True when every facility was walked and its lines are in the output
    // file. With overwrite on, the new output file takes the old one's place
    // only then, and the last runs are stored after that.
    bool StartImport(CommonVarGatherer& gatherer, bool testMode);
    // The output file of the last facility written (the upload sends it);
    // empty when no facility was written.
    const std::string& OutputFile() const { return outputFile_; }

protected:
    const char* RecordsName() const override { return "ReadKorvanVelm"; }
    bool LoadRecords(VarGathererBase& gatherer) override;
    CommonTypeVarRecPtr LookupRecord(const std::string& facility, const std::string& variableItem) override;
    std::unique_ptr<IFacilityWriter> CreateWriter() override;
    bool PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) override;

private:
    ProcessWide& pw_;
    CommonVarGatherer* dbGatherer_ = nullptr;
    CommonTypeVarVelm records_;
    CsvOutputRun output_;
    std::string outputFile_;
};
