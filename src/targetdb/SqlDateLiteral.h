#pragma once

#include <string>

#include "base/DateTime.h"

// SQL literal of a date-time for the database kind (1 Oracle, 2 SQL Server);
// "" for any other kind.
std::string SqlDateLiteral(int dbType, DateTime date);
