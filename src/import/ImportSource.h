#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"

// What a source met over one import run, for the run's summary: the data
// files it found and read, and those it had to pass over.
struct SourceRunReport {
    // False for a source that keeps no such account.
    bool known = false;
    std::int32_t filesFound = 0;
    std::int32_t filesRead = 0;
    // Files found and not read because what is known of them (an index of
    // their dates) shows they hold nothing for the windows read: no loss.
    std::int32_t filesLeftAlone = 0;
    std::vector<std::string> filesSkipped;
    // Source tags missing from the header of every data file that was
    // looked at (their variables got no value)...
    std::vector<std::string> tagsInNoFile;
    // ...and those whose reads failed because one data file lacked them
    // while not every file is searched for a tag.
    std::vector<std::string> tagsNotRead;
};

// The settings of a variable that tell the source what to read: the tag
// and statistic, the filter, the range limits and the dead band.
struct VariableReadSettings {
    std::string sourceTag;
    std::string sourceStatistic;
    std::string filterTag;
    std::string filterOp;
    std::string filterValue;
    LooseValue highRange = LooseValue::null();
    LooseValue lowRange = LooseValue::null();
    LooseValue deadBand = LooseValue::null();
    bool operator==(const VariableReadSettings&) const = default;
};

// One variable's numeric reads, told to the source before the facility's
// variables are read: the settings the run will give the source for it (as it
// gives them) and its slot windows [start, end), in the order it will ask.
struct PlannedRead : VariableReadSettings {
    std::vector<std::pair<DateTime, DateTime>> windows;
};

// The data source as the import run drives it: per facility, per variable,
// per slot. The SCADA CSV source implements it.
class IImportSource {
public:
    virtual ~IImportSource() = default;

    virtual void PrepareForNextFacility(double collectorOffset, double dispatcherOffset, double interfaceOffset) = 0;
    virtual void PrepareForNextVariable() = 0;
    // The reads of the facility's variables to come (after
    // PrepareForNextFacility): a source may work out their answers ahead, in
    // one go. The requests still come one by one and are answered exactly as
    // they would be without it.
    // The source may keep or drop them (here: dropped, nothing is planned).
    virtual void PlanReads(std::vector<PlannedRead> reads) { reads.clear(); }

    // What the variable's reads take (after PrepareForNextVariable), as the
    // run gives them: the source reads each setting as it plans a read.
    virtual void VariableSettings(const VariableReadSettings& settings) = 0;
    virtual void StartDate(DateTime d) = 0;
    virtual void enddate(DateTime d) = 0;

    virtual bool Validate() = 0;
    virtual std::string LogCustomSourceQuery() = 0;
    // Reads the whole range into memory; false when no data was found.
    virtual bool CacheFill(bool& executionErrorOccured) = 0;
    // The slot's value (number or Null / text or Null).
    virtual LooseValue GetDoubleResult(bool& executionErrorOccured) = 0;
    virtual LooseValue GetTextResult(bool& executionErrorOccured) = 0;
    virtual void DestroyConnection() = 0;
    // True while the facility has produced no value: its last run must not move.
    virtual bool HoldLastRunDate() = 0;
    // What the source met since the last call (the run takes it at its start
    // and at its end).
    virtual SourceRunReport TakeRunReport() { return {}; }
    // What the last request that met an execution error could not reach, in
    // words naming it ("The source folder /data/scada cannot be reached: ...");
    // empty when the source cannot tell.
    virtual std::string ExecutionErrorText() const { return {}; }
    // Whether that error is one that asking again cannot clear (a data file
    // without read permission, say): the run then does not retry it.
    // ExecutionErrorText then says what it is.
    virtual bool ExecutionErrorLasts() const { return false; }
};
