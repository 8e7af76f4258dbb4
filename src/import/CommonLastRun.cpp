/*
 * Works out each facility's import range: the start is the stored last run raised to the lock
 * date, and the end is the shared default end.
 */
#include "import/CommonLastRun.h"

#include "base/TextForms.h"

DateTime CommonLastRun::StartDate(const std::string& facility) {
    const std::string f = TextForms::Upper(facility);
    // The first call stores DefaultStart for the facility, so changing DefaultStart afterwards
    // leaves that facility's start as it was.
    if (!lastRuns_.Exists(f)) lastRuns_.Add(f, defaultStart_);
    const DateTime s = lastRuns_.item(f);
    const DateTime lock = LockDate(f);
    return s < lock ? lock : s;
}

DateTime CommonLastRun::enddate(const std::string&) const { return defaultEnd_; }

DateTime CommonLastRun::LockDate(const std::string& facility) const {
    const DateTime* d = lockDates_.find(TextForms::Upper(facility));
    return d ? *d : DateTime();
}

bool CommonLastRun::ViolatesLockDate(const std::string& facility) const {
    return LockDate(facility) > enddate(facility);
}
