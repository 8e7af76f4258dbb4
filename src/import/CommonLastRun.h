#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "base/HashTable.h"

// The dates of one import: per facility the stored last run (where the
// service has one), the lock date, and from them the range to import. The
// database reads and writes of these dates are CommonLastRunStore's.
class CommonLastRun {
public:
    // Start and end default to the moment of creation.
    explicit CommonLastRun(DateTime now) : defaultStart_(now), defaultEnd_(now) { lastRuns_.SetSize(2048, 0, 0); }

    void DefaultStart(DateTime d) { defaultStart_ = d; }
    void DefaultEnd(DateTime d) { defaultEnd_ = d; }

    // A stored last-run date for a facility (as loaded from the database).
    void SetStoredLastRun(const std::string& facility, DateTime lastRun) { lastRuns_.setItem(facility, lastRun); }
    void SetLockDate(const std::string& facility, DateTime lockDate) {
        lockDates_.setItem(TextForms::Upper(facility), lockDate);
    }
    void ClearStoredLastRuns() { lastRuns_.RemoveAll(); }
    // A facility whose lock date could not be read, and why: the run skips it.
    void SetLockDateUnreadable(const std::string& facility, const std::string& reason) {
        unreadableLockDates_[TextForms::Upper(facility)] = reason;
    }
    // Why the facility's lock date could not be read; nothing when it was read.
    std::optional<std::string> LockDateUnreadable(const std::string& facility) const {
        const auto it = unreadableLockDates_.find(TextForms::Upper(facility));
        if (it == unreadableLockDates_.end()) return std::nullopt;
        return it->second;
    }
    // Forgets every stored last run before they are read again.
    void ResetStoredLastRuns() {
        lastRuns_ = HashTable<DateTime>();
        lastRuns_.SetSize(2048, 0, 0);
    }

    // The stored last run (DefaultStart when none is stored, which is then
    // remembered), moved up to the lock date when it lies before it.
    DateTime StartDate(const std::string& facility);
    // The end of every facility's range.
    DateTime enddate(const std::string& facility) const;
    // The facility's lock date; day zero when it has none.
    DateTime LockDate(const std::string& facility) const;
    // True when the whole range lies before the lock date.
    bool ViolatesLockDate(const std::string& facility) const;

private:
    DateTime defaultStart_;
    DateTime defaultEnd_;
    HashTable<DateTime> lastRuns_;
    HashTable<DateTime> lockDates_;
    std::map<std::string, std::string> unreadableLockDates_;
};
