#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/DateTime.h"

class DbConnection;

// One facility's stored run record (y5_server_run), read and written field
// by field, for the dialog in which an operator views and edits last runs.
class CommonLastRunReadWrite {
public:
    std::int32_t InterfaceID = 0;

    // Stores a last-run date, adding the row when there is none. False
    // without an interface id or on a database error.
    bool SetLastRunDate(const std::string& facility, DateTime lastRun, DbConnection& root,
                        std::optional<std::int32_t> interfaceId = std::nullopt);
    // Reads the record; false when there is none (or no interface id).
    bool ReadLastRunInfo(const std::string& facility, DbConnection& root, DateTime& lastRun,
                         std::optional<std::int32_t> interfaceId = std::nullopt);

    // Dates read as null are day zero.
    DateTime LastRun() const { return lastRun_; }
    DateTime AUDITTIMESTAMP() const { return auditTimeStamp_; }
    const std::string& AUDITUSER() const { return auditUser_; }
    const std::string& FacilityID() const { return facilityId_; }
    const std::string& WorkStation() const { return workStation_; }
    const std::string& NetUser() const { return netUser_; }
    const std::string& IP() const { return ip_; }
    const std::string& LocalPath() const { return localPath_; }

private:
    DateTime lastRun_;
    DateTime auditTimeStamp_;
    std::string auditUser_, facilityId_, workStation_, netUser_, ip_, localPath_;
};
