#include "platform/Clock.h"

#include <ctime>

DateTime LocalFromUnix(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

DateTime SystemClock::Now() const {
    // The local time of the second asked for last, kept per thread: a log
    // line per value asks many times a second, and each conversion looks at
    // the time zone afresh.
    thread_local std::time_t lastSecond = -1;
    thread_local DateTime lastLocal;
    const std::time_t t = std::time(nullptr);
    if (t != lastSecond) {
        lastLocal = LocalFromUnix(static_cast<long long>(t));
        lastSecond = t;
    }
    return lastLocal;
}

const SystemClock& SystemClock::instance() {
    static const SystemClock clock;
    return clock;
}

ZonedTime ZonedNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return ZonedTime{static_cast<std::int64_t>(t), static_cast<std::int32_t>(tm.tm_gmtoff)};
}
