#pragma once

#include <cstdint>
#include <string>

#include "import/VarGathererBase.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class DbConnection;
class ITimeZone;

// The variables this collector fills, read from the Velm database: every
// facility of the facility table, and in each facility's Vardesc the
// enabled variables linked to the collector's interface id (items are the
// ids in decimal). Also reads the collector's own row and works out the
// collector's and this machine's offsets from UTC.
class CommonVarGatherer : public VarGathererBase {
public:
    explicit CommonVarGatherer(ProcessWide& pw, DbConnectionFactory factory = {});

    // Builds the facility and variable lists on an open root connection. A
    // facility whose database cannot be reached contributes no variables; it
    // is reported and counted in FacilitiesNotGathered.
    bool ReadKorvanVelm(std::int32_t interfaceId, DbConnection& root);
    bool ADHOCAddVariable(const std::string& facility, std::int32_t varId) {
        return AddVariableItem(facility, std::to_string(varId));
    }
    std::int32_t Current_Variable() const;
    // Reads the collector row and the offsets; false when there is no row
    // or it cannot be read.
    bool ReadAboutCollector(std::int32_t interfaceId, DbConnection& root);

    // The collector's offset (minutes to add to UTC) from a zeptimezone_bias
    // row at local time `now`; also sets InterfaceTimezoneOffset.
    double ReadCollectorTimeZoneOffset(std::int32_t zoneId, DbConnection& root);
    // The offset from UTC now of the zone given (the machine's), in minutes.
    static std::int32_t LocalTimeZoneOffset(const ITimeZone& zone);

    const DbConnectionFactory& connectionFactory() const { return factory_; }

private:
    void GatherFacilityVariables(const std::string& facility, const std::string& name, std::int32_t interfaceId);

    ProcessWide& pw_;
    DbConnectionFactory factory_;
};
