#pragma once

#include <QDateTime>

#include "base/DateTime.h"

// The program's date-times are naive (no zone). Qt keeps them as UTC so that
// no daylight-saving gap or overlap of the machine's zone moves them.
inline QDateTime ToQDateTime(DateTime d) {
    return QDateTime(QDate(d.year(), d.month(), d.day()), QTime(d.hour(), d.minute(), d.second()), Qt::UTC);
}

inline DateTime FromQDateTime(const QDateTime& q) {
    const QDate date = q.date();
    const QTime time = q.time();
    return DateTime::fromParts(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}
