#pragma once

#include <string>
#include <unordered_map>

#include "import/VarGathererBase.h"

struct ProcessWide;

// The variables of an import read from a CSV variable list instead of the
// Velm database: one facility "CSVSCADA", each variable identified by its
// variable string (the line's fields joined by ";").
class CommonVarGathererCSV : public VarGathererBase {
public:
    static constexpr const char* FacilityName = "CSVSCADA";

    explicit CommonVarGathererCSV(ProcessWide& pw);

    // Reads the list at gCsvInPath + gCsvInFilename (lines end in CR LF or
    // LF). A line without exactly eight fields is reported with its number
    // and skipped; the others load. False, with ReadProblem() saying why,
    // when the file is missing or unreadable or lists no variable.
    bool ReadKorvanVelm();
    // What was wrong with the list when ReadKorvanVelm() answered false.
    const std::string& ReadProblem() const { return readProblem_; }
    // The line of the list (1 is the header) a variable string was first
    // read from; 0 for a string that was not read from the list.
    int LineOf(const std::string& variableString) const;
    bool ADHOCAddVariable(const std::string& facility, const std::string& variableString) {
        return AddVariableItem(facility, variableString);
    }
    const std::string& Current_Variable() const { return CurrentVariableItem(); }
    bool ReadAboutCollector() { return true; }

private:
    bool Fail(const std::string& problem);

    ProcessWide& pw_;
    std::string readProblem_;
    std::unordered_map<std::string, int> lineOf_;
};
