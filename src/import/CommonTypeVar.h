#pragma once

#include <string>

#include "foundation/HashTable.h"
#include "import/CommonTypeVarRec.h"

struct ProcessWide;
class CommonVarGathererCSV;
class CommonVarGatherer;
class DbConnection;

// The variable records of one import, loaded up front and looked up by
// facility and variable as the run walks them.
class CommonTypeVar {
public:
    explicit CommonTypeVar(ProcessWide& pw) : pw_(pw) {}

    // Builds a record for every variable string of a CSV gatherer. A string
    // that cannot be read is reported and left out; the others load.
    bool ReadKorvanVelmCSV(CommonVarGathererCSV& gatherer);
    // The record of a facility's variable string, or none.
    CommonTypeVarRecPtr GetVarRecordCSV(const std::string& facilID, const std::string& varData) const;
    void ExpandVaridToRecordCSV(const std::string& facilID, const std::string& varData);

    // Builds a record for every variable of a database gatherer from its
    // facility's Vardesc, one connection per facility. A facility that
    // cannot be reached loads nothing; a row that cannot be read is reported.
    bool ReadKorvanVelm(CommonVarGatherer& gatherer);
    // The record of a facility's variable id, or none.
    CommonTypeVarRecPtr GetVarRecord(const std::string& facilID, std::int32_t varId) const;
    void ExpandVaridToRecord(const std::string& facilID, std::int32_t varId, DbConnection& connection);

    std::int32_t Count() const { return records_.Count(); }

private:
    static std::string CsvKey(const std::string& facilID, const std::string& varData);
    void Reset(std::int32_t totalVariables);

    ProcessWide& pw_;
    HashTable<CommonTypeVarRecPtr> records_;
};
