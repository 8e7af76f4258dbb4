#pragma once

#include <cstdint>
#include <string>

#include "targetdb/VelmConnections.h"

struct ProcessWide;

// The name of the collector's time zone (ZEPTIMEZONE.TIMEZONENAME of its
// zone id), trimmed, as the UTC date dialog shows it. Connects to the root
// area as an interactive connection does; a connection manager that cannot
// be initialised or a connection that fails shows its box and gives "", as
// does a zone without a row or a query that fails.
std::string CollectorZoneName(ProcessWide& pw, std::int32_t collectTzId, const DbConnectionFactory& factory = {});
