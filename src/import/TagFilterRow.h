#pragma once

#include <utility>

#include "base/DateTime.h"
#include "base/LooseValue.h"

// One record of a data array: a minute's time stamp with the source tag's
// and the filter tag's values at that minute.
struct TagFilterRow {
    // Declared so that rows can be built in place with every compiler in
    // use (parenthesised aggregate initialisation is not everywhere yet).
    TagFilterRow() = default;
    TagFilterRow(DateTime timeStamp, LooseValue sourceValue, LooseValue filterValue)
        : TimeStamp(timeStamp), SourceValue(std::move(sourceValue)), FilterValue(std::move(filterValue)) {}
    // A number as source value, built in place (readers append millions).
    TagFilterRow(DateTime timeStamp, double sourceValue, const LooseValue& filterValue)
        : TimeStamp(timeStamp), SourceValue(sourceValue), FilterValue(filterValue) {}

    DateTime TimeStamp;
    LooseValue SourceValue;
    LooseValue FilterValue;
};
