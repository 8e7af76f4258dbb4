#pragma once

#include <string>

#include "foundation/HashTable.h"
#include "import/CommonTypeVarRec.h"

struct ProcessWide;
class CommonVarGathererCSV;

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

    std::int32_t Count() const { return records_.Count(); }

private:
    static std::string CsvKey(const std::string& facilID, const std::string& varData);
    void Reset(std::int32_t totalVariables);

    ProcessWide& pw_;
    HashTable<CommonTypeVarRecPtr> records_;
};
