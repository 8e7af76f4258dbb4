#pragma once

#include "foundation/DateTime.h"
#include "foundation/LooseValue.h"

// One record of a data array: a minute's time stamp with the source tag's
// and the filter tag's values at that minute.
struct TagFilterRow {
    DateTime TimeStamp;
    LooseValue SourceValue;
    LooseValue FilterValue;
};
