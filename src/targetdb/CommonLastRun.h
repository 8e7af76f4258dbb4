#pragma once

#include <string>

#include "foundation/DateTime.h"
#include "foundation/HashTable.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class DbConnection;

// The dates of one import: per facility the stored last run (where the
// service has one), the lock date, and from them the range to import.
class CommonLastRun {
public:
    // Start and end default to the moment of creation.
    explicit CommonLastRun(DateTime now) : defaultStart_(now), defaultEnd_(now) { lastRuns_.SetSize(2048, 0, 0); }

    void DefaultStart(DateTime d) { defaultStart_ = d; }
    void DefaultEnd(DateTime d) { defaultEnd_ = d; }

    // A stored last-run date for a facility (as loaded from the database).
    void SetStoredLastRun(const std::string& facility, DateTime lastRun) { lastRuns_.setItem(facility, lastRun); }
    void SetLockDate(const std::string& facility, DateTime lockDate) { lockDates_.setItem(TextForms::Upper(facility), lockDate); }
    void ClearStoredLastRuns() { lastRuns_.RemoveAll(); }

    // The stored last run (DefaultStart when none is stored, which is then
    // remembered), moved up to the lock date when it lies before it.
    DateTime StartDate(const std::string& facility);
    // The end of every facility's range.
    DateTime enddate(const std::string& facility) const;
    // The facility's lock date; day zero when it has none.
    DateTime LockDate(const std::string& facility) const;
    // True when the whole range lies before the lock date.
    bool ViolatesLockDate(const std::string& facility) const;

    // The database side. Stored last runs are read only in service mode (or
    // when `always` asks for them, as the batch import without dates does).
    bool ReadKorvanVelm(ProcessWide& pw, std::int32_t interfaceId, DbConnection& root, bool always = false);
    // Lock dates of the facilities joined by "~"; false at the first one
    // that cannot be read.
    bool ReadKorvanVelmFacilLockDates(ProcessWide& pw, const std::string& facilities,
                                      const DbConnectionFactory& factory = {});
    // Stores the facility's new last run (all nine columns of its
    // y5_server_run row) and queues a calculation request when configured.
    bool PersistLastRunDate(ProcessWide& pw, std::int32_t interfaceId, const std::string& facility, DateTime lastRun,
                            const DbConnectionFactory& factory = {});

private:
    bool ReadFacilityLockDate(ProcessWide& pw, const std::string& facility, const DbConnectionFactory& factory,
                              DateTime& lockDate);
    void SubmitCalcRequest(ProcessWide& pw, DbConnection& root, const std::string& facility, DateTime lastRun);

    DateTime defaultStart_;
    DateTime defaultEnd_;
    HashTable<DateTime> lastRuns_;
    HashTable<DateTime> lockDates_;
};
