#pragma once

#include <string>

#include "import/CommonTypeVar.h"

class CommonVarGathererCSV;

// The variable records of a CSV variable list: one record per variable
// string of the gatherer, keyed by facility and string.
class CommonTypeVarCSV : public CommonTypeVar {
public:
    using CommonTypeVar::CommonTypeVar;

    // Builds a record for every variable string of a CSV gatherer. A string
    // that cannot be read is reported and left out; the others load.
    bool ReadKorvanVelmCSV(CommonVarGathererCSV& gatherer);
    // The record of a facility's variable string, or none.
    CommonTypeVarRecPtr GetVarRecordCSV(const std::string& facilID, const std::string& varData) const;
    // `line` is the variable's line in the list (0 when unknown); it becomes
    // the record's number, and tag and statistic its name.
    void ExpandVaridToRecordCSV(const std::string& facilID, const std::string& varData, int line = 0);

private:
    static std::string CsvKey(const std::string& facilID, const std::string& varData);
};
