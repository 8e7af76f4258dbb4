#pragma once

#include <cstdint>
#include <string_view>

#include "base/DateTime.h"

class DbConnection;

// Whether the data table of the type code (interval or daily) in an open
// facility database holds a row of the variable stamped `stamp`, the date
// written as a literal of the database kind `dbType` (SqlDateLiteral).
// Raises the connection's error.
bool DataTableHoldsRow(DbConnection& facility, std::string_view typeCode, std::int32_t varId, DateTime stamp,
                       int dbType);
