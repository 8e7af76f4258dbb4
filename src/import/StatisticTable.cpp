/*
 * Holds one fixed row per statistic, with its configured name and flags, and answers look-ups over
 * it by linear search. FindStatistic needs an exact name match, while IsKnownStatistic matches
 * threshold rows by prefix so that a name carrying its threshold is accepted.
 */
#include "import/StatisticTable.h"

#include <algorithm>
#include <iterator>

namespace {
using S = Statistic;
// clang-format off
//   name         statistic    numeric text  threshold level
constexpr StatisticInfo kStatistics[] = {
    {"AVERAGE",   S::Average,   true,  false, false, true},
    {"TOTAL",     S::Total,     true,  false, false, false},
    {"MINIMUM",   S::Minimum,   true,  false, false, true},
    {"MAXIMUM",   S::Maximum,   true,  false, false, true},
    {"MINTIME",   S::MinTime,   false, true,  false, false},
    {"MAXTIME",   S::MaxTime,   false, true,  false, false},
    {"RANGE",     S::Range,     true,  false, false, false},
    {"DIFF",      S::Diff,      true,  false, false, false},
    {"FIRST",     S::First,     true,  true,  false, true},
    {"LAST",      S::Last,      true,  true,  false, true},
    {"COUNT",     S::Count,     true,  true,  false, false},
    {"INVENTORY", S::Inventory, true,  false, false, false},
    {"TIMEGT",    S::TimeGT,    true,  false, true,  false},
    {"TIMELT",    S::TimeLT,    true,  false, true,  false},
    {"TIMEEQ",    S::TimeEQ,    true,  false, true,  false},
};
// clang-format on
}  // namespace

// The span covers all 15 rows in table order.
std::span<const StatisticInfo> Statistics() { return kStatistics; }

const StatisticInfo* FindStatistic(std::string_view name) {
    const auto* found = std::find_if(std::begin(kStatistics), std::end(kStatistics),
                                     [&](const StatisticInfo& s) { return s.name == name; });
    // FindStatistic("TIMEGT(7.5)") gives null, since only the bare name matches exactly.
    return found == std::end(kStatistics) ? nullptr : found;
}

bool IsKnownStatistic(std::string_view name) {
    // "TIMEGT(7.5)" passes by prefix; any text after a threshold row's name passes, so "TIMEGTX"
    // does too.
    return std::any_of(std::begin(kStatistics), std::end(kStatistics),
                       [&](const StatisticInfo& s) { return s.threshold ? name.starts_with(s.name) : name == s.name; });
}
