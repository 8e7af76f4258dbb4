/*
 * Converts between DateTime's seconds since 1899-12-30 and calendar parts. DaysFromCivil and
 * CivilFromDays count proleptic Gregorian days from 1970-01-01 in 400-year eras, and
 * kEpochOffsetDays shifts that count to DateTime's origin. floorDiv keeps the day number and time
 * of day right for moments before the origin. Every year, month and day accessor goes through
 * civil(), which caches the last converted day per thread.
 */
#include "base/DateTime.h"

#include <cmath>
#include <limits>

namespace {
// 1899-12-30 is 25569 days before 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;

// Rounds toward negative infinity. Example: floorDiv(-1, 86400) is -1, not 0, so one second before
// the origin falls on day -1 at 23:59:59.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

std::int64_t DaysFromCivil(int y, int m, int d) {
    // January and February count as months 11 and 12 of the previous year, so a leap day ends the
    // shifted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1. For March 1 (m=3), (153*0+2)/5 + 1 - 1 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Makes 1970-01-01 day 0. For that date y=1969, era=4, yoe=369 and doy=306, so doe=135080 and
    // 584388+135080-719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: z=0 gives 1970-01-01.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Leap years are those divisible by 4 but not by 100, or by 400, so February 1900 has 28 days and
// February 2000 has 29.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[(month - 1) % 12];
}

// Years run from 100 to 9999, and second 60 is rejected.
bool DateTime::validParts(int year, int month, int day, int hour, int minute, int second) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = DaysFromCivil(year, month, day) + kEpochOffsetDays;
    // No check of the parts is made here. ParseMoment calls validParts first.
    return fromSeconds(days * SecondsPerDay + hour * 3600LL + minute * 60LL + second);
}

DateTime DateTime::fromDays(double days) {
    // Example: 0.5 days rounds to 43200 seconds.
    return fromSeconds(static_cast<std::int64_t>(std::llround(days * SecondsPerDay)));
}

double DateTime::toDays() const { return static_cast<double>(secs_) / SecondsPerDay; }

std::int64_t DateTime::dayNumber() const { return floorDiv(secs_, SecondsPerDay); }

DateTime::Civil DateTime::civil() const {
    // Dates put into text one after the other mostly fall on the same day:
    // each thread keeps the last day's parts.
    thread_local std::int64_t lastDay = std::numeric_limits<std::int64_t>::min();
    // Cached per thread, so threads never share the cached value.
    thread_local Civil last{};
    const std::int64_t day = dayNumber();
    if (day != lastDay) {
        CivilFromDays(day - kEpochOffsetDays, last.y, last.m, last.d);
        lastDay = day;
    }
    return last;
}

int DateTime::year() const { return civil().y; }
int DateTime::month() const { return civil().m; }
int DateTime::day() const { return civil().d; }
// Never negative, since dayNumber rounds down even when secs_ is negative.
int DateTime::secondsOfDay() const { return static_cast<int>(secs_ - dayNumber() * SecondsPerDay); }
int DateTime::hour() const { return secondsOfDay() / 3600; }
int DateTime::minute() const { return (secondsOfDay() / 60) % 60; }
int DateTime::second() const { return secondsOfDay() % 60; }

int DateTime::weekday() const {
    // 1899-12-30 was a Saturday (7).
    const std::int64_t w = ((dayNumber() % 7) + 7 + 6) % 7;
    return static_cast<int>(w) + 1;
}

DateTime DateTime::date() const { return fromSeconds(dayNumber() * SecondsPerDay); }

DateTime DateTime::addMonths(int months) const {
    Civil c = civil();
    // Months are counted from year 0. For 2024-01-31 plus one month, total = 2024*12 + 1, so
    // y=2024 and m=2, and the day is clamped to 29 while the time of day is kept.
    int total = c.y * 12 + (c.m - 1) + months;
    int y = total / 12;
    int m = total % 12 + 1;
    int d = c.d;
    if (d > DaysInMonth(y, m)) d = DaysInMonth(y, m);
    return fromParts(y, m, d).addSeconds(secondsOfDay());
}
