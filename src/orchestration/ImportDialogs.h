#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/DateTime.h"

class VariablePickerList;

// What the UTC date-range dialog needs to show its three zones.
struct UtcRangeQuestion {
    std::int32_t collectTzId = 0;
    double collectTzOff = 0;    // minutes to add to UTC for the collector's zone
    double interfaceTzOff = 0;  // the same for this machine
    std::string collectorZoneName;
    std::string interfaceZoneName;
};

// The questions an interactive import asks whoever is at the screen. The
// window implements them; every call waits for the answer. Nothing (or
// false) means cancelled.
class IImportDialogs {
public:
    virtual ~IImportDialogs() = default;
    // Start and end in local time.
    virtual std::optional<std::pair<DateTime, DateTime>> AskDateRange() = 0;
    // Start and end in UTC.
    virtual std::optional<std::pair<DateTime, DateTime>> AskDateRangeUtc(const UtcRangeQuestion& question) = 0;
    // Lets the user select rows of the preloaded list; false when cancelled.
    virtual bool PickVariables(VariablePickerList& list) = 0;
};
