#pragma once

#include <span>
#include <string_view>

// The statistics a variable may ask of its samples, under the names its
// settings give them: which pass of the statistics engine gives each, and
// what the source and the read test need to know of it.
enum class Statistic {
    Average,
    Total,
    Minimum,
    Maximum,
    MinTime,
    MaxTime,
    Range,
    Diff,
    First,
    Last,
    Count,
    Inventory,
    TimeGT,
    TimeLT,
    TimeEQ,
};

struct StatisticInfo {
    std::string_view name;  // upper case, as configured
    Statistic statistic;
    bool numeric;    // given by the numeric pass (ReturnStatNumericValue)
    bool text;       // given by the text pass (ReturnStatTextValue)
    bool threshold;  // named with its threshold after it: "TIMEGT(7.5)"
    bool level;      // its value is one of the samples' levels (a chart draws it on their axis)
};

// Every statistic, one row each.
std::span<const StatisticInfo> Statistics();

// The row named `name` exactly; null when there is none. A threshold
// statistic is found by its name alone ("TIMEGT").
const StatisticInfo* FindStatistic(std::string_view name);

// Whether the source takes `name` as a variable's statistic: a row's name,
// or a threshold statistic's name followed by anything (its threshold).
bool IsKnownStatistic(std::string_view name);
