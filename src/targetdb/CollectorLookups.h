#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DbConnection;

// What the settings, the import's version check and the last-run command
// look up in the root area: the collectors (rows of y5_server) and whether a
// facility is listed. Each reads on an open root connection, binds its
// values (never pastes them into the SQL text) and raises the connection's
// error.

// One collector of the list.
struct CollectorRow {
    std::int64_t interfaceId = 0;
    std::string name;       // "" when null
    std::string luVersion;  // "" when null
};

// The collectors of this program's product (lu_id is the product number), by
// name without regard to case.
std::vector<CollectorRow> ReadProductCollectors(DbConnection& root);

// The version of this program the collector links to ("" when null); nothing
// when there is no such collector.
std::optional<std::string> ReadCollectorLuVersion(DbConnection& root, std::int32_t interfaceId);

bool CollectorExists(DbConnection& root, std::int32_t interfaceId);

// Whether the facility table lists a facility of this upper-cased file name.
bool FacilityExists(DbConnection& root, const std::string& upperFileName);
