#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"

class ITimeZone;

// The date-range shortcuts of the interactive import's date dialogs ("LAST
// HOUR", "YESTERDAY AND TODAY", "60 DAYS 5 DAYS AGO", ...): the start and end
// they stand for at `now`. The setting is compared upper-cased; nothing when
// it is not one of them. Ends are exclusive except where a shortcut's own
// rule says otherwise (the last quarter ends at midnight of its last day).
std::optional<std::pair<DateTime, DateTime>> RelativeDateRange(const std::string& setting, DateTime now);

// The shortcuts the dialogs list, in their order. "LAST QUARTER" and
// "QUARTER TO DATE" are recognised but not listed (the list keeps the
// "QUATER" spelling).
const std::vector<std::string>& RelativeDateSettings();

// The zone in which the UTC date dialog reads its two dates.
enum class RangeZone { Utc, Collector, Interface };

// A picker value read in `zone`, as UTC: the value itself for UTC; the value
// minus the collector's offset (minutes, local = UTC + offset) for the
// collector's zone; this machine's local-to-UTC conversion for its zone.
DateTime RangeValueToUtc(DateTime value, RangeZone zone, double collectTzOffMinutes, const ITimeZone& interfaceZone);

// The machine zone's standard name up to its first NUL; "Local" when it is
// empty or cannot be read.
std::string InterfaceZoneName(const ITimeZone& zone);
