#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/DateTime.h"
#include "base/HashTable.h"
#include "import/CommonLastRun.h"

// What both gatherers (variables from the Velm database or from a CSV list)
// share: per facility the list of its variables, the facility-by-facility
// and variable-by-variable cursors, the facility names, the last-run object
// and the collector's properties. A variable is an item of text: a variable
// id in decimal, or a variable string.
class VarGathererBase {
public:
    explicit VarGathererBase(DateTime now);
    virtual ~VarGathererBase() = default;

    // Adds one variable to a facility (upper-cased); an item already listed
    // is neither added nor counted.
    bool AddVariableItem(const std::string& facility, const std::string& item);
    void Clear();
    std::int32_t TotalFacility() const { return lists_.Count(); }
    std::int32_t TotalVariable() const { return totalVariable_; }

    void MoveFirst();
    bool EOF_Facility() const;
    bool EOF_Variable() const;
    void MoveNext_Variable();
    void MoveNext_Facility();
    std::string Current_Facility() const;
    // The current variable's item text.
    const std::string& CurrentVariableItem() const;
    // The variable items of the current facility, whatever the cursor.
    const std::vector<std::string>& CurrentFacilityItems() const { return items_; }

    // Upper-cased facility file name to the facility's display name.
    HashTable<std::string> FacilID2FacilNameHash;
    std::shared_ptr<CommonLastRun> LookupLastRun;

    // Collector properties (zero and empty until read).
    std::int32_t CollectorID = 0;
    std::string CollectorName;
    std::string CollectorDescription;
    bool CollectorEnabled = false;
    std::string CollectorWriteAsUser;
    std::string CollectorChangedAuditUSer;
    DateTime CollectorChangedTimeStamp;
    std::int32_t CollectorTimeZoneID = 0;
    double CollectorTimeZoneOffset = 0;
    double InterfaceTimezoneOffset = 0;
    double CollectorDateAdjust = 0;

    // What the gathering had to leave out, for the run's summary: facilities
    // whose variables could not be read (their database could not be
    // reached), each with why, and entries of the variable list that name no
    // variable.
    std::vector<std::pair<std::string, std::string>> FacilitiesNotGathered;
    std::int32_t VariableEntriesRefused = 0;

    void CopyCollectorInfo(const VarGathererBase& other);

protected:
    // True when the comma-joined list holds the item as a whole item.
    static bool IsVariableListed(const std::string& item, const std::string& list);

private:
    void LoadFacilityItems();

    HashTable<std::string> lists_;
    // Per facility the items of its list, for the look-up when one is added.
    struct Listed {
        std::unordered_set<std::string> items;
        bool anyWithComma = false;
    };
    std::unordered_map<std::string, Listed> listed_;
    std::int32_t totalVariable_ = 0;
    std::vector<std::string> facilities_;
    std::vector<std::string> items_;
    int facilityCursor_ = -1;
    int variableCursor_ = -1;
};
