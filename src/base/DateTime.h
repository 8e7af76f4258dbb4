#pragma once

#include <compare>
#include <cstdint>

// A naive local date and time (no time zone), kept as whole seconds counted
// from 1899-12-30 00:00:00 so that minute arithmetic is exact. The day-count
// double used by the database side is produced only at the edges.
class DateTime {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromSeconds(std::int64_t s) {
        DateTime d;
        d.secs_ = s;
        return d;
    }
    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // Day count with the time of day as fraction; rounded to the nearest second.
    static DateTime fromDays(double days);
    static bool validParts(int year, int month, int day, int hour, int minute, int second);

    std::int64_t seconds() const { return secs_; }
    double toDays() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    // 1 = Sunday ... 7 = Saturday.
    int weekday() const;
    int secondsOfDay() const;

    DateTime date() const;  // midnight of the same day
    DateTime addSeconds(std::int64_t s) const { return fromSeconds(secs_ + s); }
    DateTime addMinutes(std::int64_t m) const { return fromSeconds(secs_ + m * 60); }
    DateTime addDays(std::int64_t d) const { return fromSeconds(secs_ + d * 86400); }
    DateTime addMonths(int months) const;

    // Year, month and day at once: one conversion of the day number instead
    // of one per part (texts of dates are made by the hundred thousand).
    void ymd(int& y, int& m, int& d) const {
        const Civil c = civil();
        y = c.y;
        m = c.m;
        d = c.d;
    }

    friend constexpr auto operator<=>(DateTime a, DateTime b) = default;
    friend constexpr bool operator==(DateTime a, DateTime b) = default;

    static constexpr std::int64_t SecondsPerDay = 86400;

private:
    struct Civil {
        int y, m, d;
    };
    Civil civil() const;
    std::int64_t dayNumber() const;

    std::int64_t secs_ = 0;
};

// Days from 1970-01-01 for a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(int y, int m, int d);
void CivilFromDays(std::int64_t z, int& y, int& m, int& d);
int DaysInMonth(int year, int month);
