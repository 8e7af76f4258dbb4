/*
 * Runs the root area's collector and facility lookups. Each is one parameterized query whose rows
 * become plain values, and an empty result answers the existence checks.
 */
#include "targetdb/CollectorLookups.h"

#include <cmath>

#include "foundation/ProgramIdentity.h"
#include "platform/DbConnection.h"

namespace {
std::string TextOrEmpty(const LooseValue& v) { return v.isNull() ? std::string() : v.toText(); }
}  // namespace

std::vector<CollectorRow> ReadProductCollectors(DbConnection& root) {
    // std::stol throws when the product number does not read as a number, before any query runs.
    const DbRows rows =
        root.Query("select interface_id, name, lu_version from y5_server where lu_id=? order by lower(name)",
                   {DbValue(static_cast<std::int32_t>(std::stol(ProgramIdentity::ProductNumber)))});
    std::vector<CollectorRow> collectors;
    collectors.reserve(rows.rows.size());
    for (const auto& row : rows.rows) {
        CollectorRow c;
        // A null or non-numeric id becomes 0, and a fractional one is rounded to the nearest whole
        // number.
        c.interfaceId = static_cast<std::int64_t>(std::llround(row.at(0).toDouble().value_or(0)));
        c.name = TextOrEmpty(row.at(1));
        c.luVersion = TextOrEmpty(row.at(2));
        collectors.push_back(std::move(c));
    }
    return collectors;
}

std::optional<std::string> ReadCollectorLuVersion(DbConnection& root, std::int32_t interfaceId) {
    const DbRows rows = root.Query("select lu_version from y5_server where interface_id=?", {DbValue(interfaceId)});
    if (rows.empty()) return std::nullopt;
    // Only the first row is read when several rows share the id.
    return TextOrEmpty(rows.rows.front().at(0));
}

bool CollectorExists(DbConnection& root, std::int32_t interfaceId) {
    return !root.Query("Select interface_id from y5_server where interface_id = ?", {DbValue(interfaceId)}).empty();
}

// Only the stored name is upper-cased in the comparison, so the caller must pass a name that is
// already upper-cased.
bool FacilityExists(DbConnection& root, const std::string& upperFileName) {
    return !root.Query("Select filename from Facility where upper(filename) = ?", {DbValue(upperFileName)}).empty();
}
