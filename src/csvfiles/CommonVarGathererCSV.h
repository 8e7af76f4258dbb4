#pragma once

#include <string>

#include "import/VarGathererBase.h"

struct ProcessWide;

// The variables of an import read from a CSV variable list instead of the
// Velm database: one facility "CSVSCADA", each variable identified by its
// variable string (the line's fields joined by ";").
class CommonVarGathererCSV : public VarGathererBase {
public:
    static constexpr const char* FacilityName = "CSVSCADA";

    explicit CommonVarGathererCSV(ProcessWide& pw);

    // Reads the list at gCsvInPath + gCsvInFilename.
    bool ReadKorvanVelm();
    bool ADHOCAddVariable(const std::string& facility, const std::string& variableString) {
        return AddVariableItem(facility, variableString);
    }
    const std::string& Current_Variable() const { return CurrentVariableItem(); }
    bool ReadAboutCollector() { return true; }

private:
    ProcessWide& pw_;
};
