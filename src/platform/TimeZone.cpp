/*
 * Answers questions about the local time zone by probing localtime_r. FactsAt samples one moment
 * each day over the local year of the moment to find the standard and summer offsets and, by
 * bisection, the month summer time starts in. It then turns those offsets into minute biases with
 * the sign reversed. The zone's name comes from TZ, the /etc/localtime link or /etc/timezone, in
 * that order, and a few Australian zone names are given a fixed standard name instead of their
 * own.
 */
#include "platform/TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "base/DateTime.h"

namespace {

struct Sample {
    long long at = 0;
    bool dst = false;
    long offset = 0;  // local minus UTC, seconds
    int month = 0;
};

Sample Probe(long long at) {
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff is local minus UTC in seconds; tm_mon counts from 0, so month runs 1 to 12.
    return Sample{at, tm.tm_isdst > 0, tm.tm_gmtoff, tm.tm_mon + 1};
}

// The first moment after `before` (not summer) up to `after` (summer) at
// which summer time is in force.
Sample DaylightStart(Sample before, Sample after) {
    long long lo = before.at, hi = after.at;
    // Invariant: lo is not in summer time and hi is; halving until they are one second apart
    // leaves hi the first summer second.
    while (hi - lo > 1) {
        const long long mid = lo + (hi - lo) / 2;
        (Probe(mid).dst ? hi : lo) = mid;
    }
    return Probe(hi);
}

// A zone name out of a path into the zone-information tree.
std::string NameFromZonePath(const std::string& path) {
    const std::string marker = "zoneinfo/";
    const size_t pos = path.find(marker);
    if (pos == std::string::npos) return {};
    std::string name = path.substr(pos + marker.size());
    // For example, a path ending in zoneinfo/posix/Australia/Adelaide gives Australia/Adelaide.
    for (const char* prefix : {"posix/", "right/"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::string(prefix).size());
    return name;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    // Trailing blanks and carriage return are trimmed; a line of blanks only gives an empty name.
    const size_t end = line.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace

std::string SystemTimeZone::ZoneName() {
    if (const char* tz = std::getenv("TZ")) {
        std::string name = tz;
        // An empty TZ is taken as UTC; a leading ':' is dropped, and an absolute path gives the
        // part after zoneinfo/, or nothing without it.
        if (name.empty()) return "UTC";
        if (name[0] == ':') name.erase(0, 1);
        if (!name.empty() && name[0] == '/') return NameFromZonePath(name);
        return name;
    }
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        std::string name = NameFromZonePath(link.string());
        if (!name.empty()) return name;
    }
    return FirstLine("/etc/timezone");
}

TimeZoneFacts SystemTimeZone::FactsAt(long long unixSeconds) {
    tzset();  // pick up a changed TZ
    const Sample now = Probe(unixSeconds);

    // One sample a day over the local year of the moment, to find the zone's
    // standard and summer offsets and the month summer time starts in.
    int year = 0, month = 0, day = 0;
    const long long local = unixSeconds + now.offset;
    // Floor division: for a local time of -1, plain division gives day 0 and the negative
    // remainder moves it to day -1.
    CivilFromDays(local / 86400 - (local % 86400 < 0 ? 1 : 0), year, month, day);
    // Midday UTC of 1 January of the local year; the sample a day before seeds previous, so a
    // change on 1 January is still caught.
    const long long yearStart = DaysFromCivil(year, 1, 1) * 86400LL + 12 * 3600LL;
    std::optional<Sample> standard, summer, start;
    // The moment itself seeds one offset, so it counts even if no daily sample falls in its kind
    // of time.
    if (!now.dst)
        standard = now;
    else
        summer = now;
    Sample previous = Probe(yearStart - 86400);
    for (int i = 0; i < 366; ++i) {
        const Sample s = Probe(yearStart + i * 86400LL);
        if (s.dst && !summer) summer = s;
        if (!s.dst && !standard) standard = s;
        if (s.dst && !previous.dst && !start) start = DaylightStart(previous, s);
        previous = s;
    }

    TimeZoneFacts f;
    if (!standard) {
        // Daylight flag all year: nothing to switch between.
        f.bias = static_cast<std::int32_t>(-now.offset / 60);
    } else {
        // Bias is minutes to add to local time to get UTC: +34200 s (UTC+9:30) gives -570, and a
        // summer offset of 37800 s gives a daylight bias of -(37800 - 34200) / 60 = -60.
        f.bias = static_cast<std::int32_t>(-standard->offset / 60);
        if (summer) {
            f.daylightBias = static_cast<std::int32_t>(-(summer->offset - standard->offset) / 60);
            // With no change into summer time seen between samples, the month of the first summer
            // sample stands in.
            f.daylightStartMonth = start ? start->month : summer->month;
            f.daylightInForce = now.dst;
        }
    }

    const std::string zone = ZoneName();
    f.standardName = AustralianStandardName(zone);
    // A zone outside the two Australian sets keeps its own name as the standard name.
    if (f.standardName.empty()) f.standardName = zone;
    return f;
}

TimeZoneFacts SystemTimeZone::Facts() const { return FactsAt(static_cast<long long>(std::time(nullptr))); }

const SystemTimeZone& SystemTimeZone::instance() {
    // Built once, on first use.
    static const SystemTimeZone zone;
    return zone;
}

std::string AustralianStandardName(const std::string& zoneName) {
    static const std::set<std::string> central = {"Australia/Adelaide", "Australia/South", "Australia/Broken_Hill",
                                                  "Australia/Yancowinna"};
    static const std::set<std::string> eastern = {"Australia/Sydney",   "Australia/NSW",        "Australia/Melbourne",
                                                  "Australia/Victoria", "Australia/Canberra",   "Australia/ACT",
                                                  "Australia/Hobart",   "Australia/Tasmania",   "Australia/Currie",
                                                  "Australia/Brisbane", "Australia/Queensland", "Australia/Lindeman"};
    if (central.count(zoneName)) return "Cen. Australia Standard Time";
    if (eastern.count(zoneName)) return "AUS Eastern Standard Time";
    return {};
}
