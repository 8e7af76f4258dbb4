#pragma once

#include "source/LineDating.h"

// Date in column 1, time in column 2: the layout most data-file tests use.
inline LineLayout TwoColumns() {
    LineLayout l;
    l.dateCol = "1";
    l.timeCol = "2";
    return l;
}
