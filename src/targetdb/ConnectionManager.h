#pragma once

#include <cstdint>
#include <string>

#include "base/HashTable.h"

struct ProcessWide;
class DbConnection;

// Turns the connection settings into connection strings for the Velm root
// area ("ZEPROOT") or a facility's area and applies them, with the
// time-outs, to a connection that the caller owns and then opens.
//
// Oracle (database type 1): an area is the Oracle user of the same name.
// SQL Server (database type 2): an area is the catalog of the same name,
// always entered as ZEPDBA. Both use one password: the one in the password
// file "tzpo.pzt" when there is one (looked for in the program folder's
// parent, then in the program folder), otherwise the built-in default.
//
// The strings are OLE DB style, the form the settings are written in; the
// ODBC layer translates them when the connection opens.
class ConnectionManager {
public:
    explicit ConnectionManager(ProcessWide& pw);

    // Database type 1 or 2, non-blank provider and data source; false
    // otherwise. May be called again; the password stays.
    bool Init(std::int16_t databaseType, const std::string& provider, const std::string& dataSource,
              const std::string& customization, bool persistSecurityInfo, std::int32_t connectionTimeoutSeconds,
              std::int32_t commandTimeoutSeconds);

    // When on, facility connections take their data source from the map
    // that RefreshDsHASH fills. Off after creation.
    bool DataSourceReplace() const { return dataSourceReplace_; }
    void DataSourceReplace(bool on) { dataSourceReplace_ = on; }

    const std::string& password() const { return password_; }

    std::int32_t CONNECTION_TIMEOUT_s() const { return connectionTimeout_; }
    void CONNECTION_TIMEOUT_s(std::int32_t seconds) { connectionTimeout_ = seconds; }
    std::int32_t COMMAND_TIMEOUT_s() const { return commandTimeout_; }
    void COMMAND_TIMEOUT_s(std::int32_t seconds) { commandTimeout_ = seconds; }

    // Reloads the facility-to-data-source map from the facility table on an
    // open root connection (only when data-source replacement is on).
    bool RefreshDsHASH(DbConnection& root);

    // Configure (but do not open) a connection for the root area or for a
    // facility's area. A connection that is open refuses, and the error
    // goes to the caller.
    void ConfigCnn4ZEPROOT(DbConnection& connection);
    void ConfigCnn4FACILITY(DbConnection& connection, const std::string& facility);

    // The last string built, with "@@@" for the user or catalog and "###"
    // for the password.
    const std::string& TemplateCnnString() const { return template_; }
    const std::string& DB_PROVIDER() const { return provider_; }
    const std::string& DB_DATASOURCE() const { return dataSource_; }
    const std::string& DB_CUSTOMIZATION() const { return customization_; }
    std::int16_t DatabaseType() const { return databaseType_; }

    // The connection string for a user (Oracle) or catalog (SQL Server),
    // upper-cased; empty for an unknown database type.
    std::string BuildConnectionString(const std::string& user);

    static constexpr const char* PasswordFileName = "tzpo.pzt";

private:
    std::string GetPwdFromFile(const std::string& path);
    std::string LookupFacilityDataSource(const std::string& facility) const;
    static bool FileExists(const std::string& path);

    ProcessWide& pw_;
    std::int16_t databaseType_ = 0;
    std::string provider_;
    std::string dataSource_;
    std::string customization_;
    std::string password_;
    std::int32_t connectionTimeout_ = 0;
    std::int32_t commandTimeout_ = 0;
    bool persistSecurityInfo_ = false;
    bool dataSourceReplace_ = false;
    HashTable<std::string> dataSources_;
    std::string template_;
};
