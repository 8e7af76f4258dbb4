#pragma once

#include <memory>
#include <string>

#include "platform/DbConnection.h"
#include "platform/OdbcConnectionString.h"

struct OdbcSession;

// A database connection through unixODBC. The connection string is the
// connection manager's OLE DB style string; Open translates it for ODBC
// (TranslateToOdbc) and applies the connection time-out as the login
// time-out and the command time-out as every statement's query time-out.
// Text travels as UTF-16 to and from the driver and as UTF-8 in the program.
class OdbcConnection : public DbConnection {
public:
    explicit OdbcConnection(OdbcDriverNames drivers = OdbcDriverNames::FromEnvironment());
    ~OdbcConnection() override;

    void Open() override;
    void Close() override;
    bool IsOpen() const override;

    DbRows Query(const std::string& sql, const std::vector<DbValue>& params) override;
    long Execute(const std::string& sql, const std::vector<DbValue>& params) override;
    std::unique_ptr<DbCommand> PrepareCall(const std::string& procedure, const std::vector<DbParam>& params) override;
    using DbConnection::Execute;
    using DbConnection::Query;

    // The ODBC connection string that Open uses.
    std::string OdbcString() const { return TranslateToOdbc(ConnectionString(), drivers_); }

private:
    OdbcDriverNames drivers_;
    std::shared_ptr<OdbcSession> session_;
};

// The ODBC call escape for a procedure: "{call NAME(?,?,?)}", "{call NAME}"
// without parameters.
std::string OdbcCallText(const std::string& procedure, std::size_t parameterCount);
