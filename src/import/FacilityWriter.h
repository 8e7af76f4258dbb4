#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/DateTime.h"

// Where an import's values go for one facility: the Velm database or the CSV
// output file. After each write the flags tell what happened.
class IFacilityWriter {
public:
    virtual ~IFacilityWriter() = default;

    std::string facilID = "0";
    DateTime LockDate;
    bool TestMode = false;
    // The last run that the run stores once FinishFacility has put the
    // facility's values in for good; nothing when it stores none.
    std::optional<DateTime> LastRunToStore;

    bool PerfromedPhysicalWrite = false;
    bool PerfromedLogicalWrite = false;
    bool ApprovalLevelDisabledWrite = false;
    DateTime PerfromedWriteDateStamp;

    // False when the value could not be written (the run retries). `text`
    // is the value's text: a text parameter's, or the number's NumberText.
    virtual bool WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                                   const std::string& text, std::int32_t approval, const std::string& scadaTag,
                                   std::int32_t stopMinutes, const std::string& statistic) = 0;
    virtual void DestroyConnection() = 0;
    // Why the last WriteToKorvanVelm failed when trying again cannot help (no
    // space, no permission, a read-only file system), naming what it could
    // not write: the run then stops at once instead of retrying. Empty when a
    // retry may succeed.
    virtual std::string LastingFailure() const { return {}; }
    // Called when the facility's walk is complete, before its last run is
    // stored: the facility's values must then be in the target for good.
    // False, with the reason in `error`, when they could not be put there.
    virtual bool FinishFacility(std::string& /*error*/) { return true; }
    // Whether the run may make the writes, from the first to the last of a
    // facility, on a thread other than its own (one at a time, in order):
    // true when a write touches nothing but the writer's own state and
    // files, and says what it has to say through LogActivity.
    virtual bool WritesOnAnyThread() const { return false; }
    // Whether the values reach the target in test mode too (the CSV output
    // file does; the database is left alone).
    virtual bool WritesInTestMode() const { return false; }
};
