#pragma once

#include "csvfiles/CommonFacilityWriterCSV.h"
#include "csvfiles/CommonTypeVarCSV.h"
#include "import/ImportRun.h"

class CommonVarGathererCSV;

// The import run of the database-free setup: variables from a CSV variable
// list, values into the CSV output file. A facility's last run is kept in
// the configuration ("OPTIONS\AUTOMATED_IMPORT\DEFAULT_LAST_RUN").
class CommonImportCSVFromCSV : public ImportRun {
public:
    CommonImportCSVFromCSV(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks = {});

    // True when every facility was walked and its lines are in the output
    // file. With overwrite on, the new output file takes the old one's place
    // only then, and the last runs are stored after that.
    bool StartImport(CommonVarGathererCSV& gatherer, bool testMode);
    // Finishes or undoes the append of a run that was stopped before its
    // last run was stored (AppendIntent); done before the run's range is
    // chosen, as it may move the last run. False, with the reason, when no
    // import may run.
    static bool FinishInterruptedAppend(ProcessWide& pw, std::string& failure);
    // The output file of the last facility written (the upload sends it);
    // empty when no facility was written.
    const std::string& OutputFile() const { return outputFile_; }

protected:
    const char* RecordsName() const override { return "ReadKorvanVelmCSV"; }
    bool LoadRecords(VarGathererBase& gatherer) override;
    CommonTypeVarRecPtr LookupRecord(const std::string& facility, const std::string& variableItem) override;
    std::unique_ptr<IFacilityWriter> CreateWriter() override;
    bool PersistLastRun(VarGathererBase& gatherer, const std::string& facility, DateTime end) override;

private:
    ProcessWide& pw_;
    CommonVarGathererCSV* csvGatherer_ = nullptr;
    CommonTypeVarCSV records_;
    CsvOutputRun output_;
    std::string outputFile_;
};
