#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class CommonLastRun;
class DbConnection;

// The database side of an import's dates: the stored last runs and lock
// dates read into a CommonLastRun, and a facility's new last run stored.
class CommonLastRunStore {
public:
    // Stored last runs are read only in service mode (or when `always` asks
    // for them, as the batch import without dates does).
    static bool ReadKorvanVelm(CommonLastRun& lastRun, ProcessWide& pw, std::int32_t interfaceId, DbConnection& root,
                               bool always = false);
    // Lock dates of the facilities joined by "~"; false when one or more
    // could not be read (each such facility is marked in `lastRun` with the
    // reason, and the others are read all the same).
    static bool ReadKorvanVelmFacilLockDates(CommonLastRun& lastRun, ProcessWide& pw, const std::string& facilities,
                                             const DbConnectionFactory& factory = {});
    // Stores the facility's new last run (all nine columns of its
    // y5_server_run row) and queues a calculation request when configured.
    // False when it was not stored, with the reason in `error` when given.
    static bool PersistLastRunDate(CommonLastRun& lastRun, ProcessWide& pw, std::int32_t interfaceId,
                                   const std::string& facility, DateTime newLastRun,
                                   const DbConnectionFactory& factory = {}, std::string* error = nullptr);
    // What a run says when PersistLastRunDate failed with `error`; `kept`
    // when the next run stores the date before anything else (an append
    // to the CSV output recorded until its date is stored).
    static std::string NotPersistedText(const std::string& facility, DateTime newLastRun, const std::string& error,
                                        bool kept = false);

private:
    static bool ReadFacilityLockDate(ProcessWide& pw, const std::string& facility, const DbConnectionFactory& factory,
                                     DateTime& lockDate, std::string& error);
    static void SubmitCalcRequest(CommonLastRun& lastRun, ProcessWide& pw, DbConnection& root,
                                  const std::string& facility, DateTime newLastRun);
};
