/*
 * Supplies database connections for the target database code. A connection is made through a
 * caller's factory, or the default ODBC one, and set up for either the root area or one facility's
 * area. OpenVelmConnection initialises a fresh connection manager before each connection and
 * reports why it failed through out-parameters.
 */
#include "targetdb/VelmConnections.h"

#include "base/ZepError.h"
#include "platform/OdbcConnection.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"

DbConnectionFactory DefaultConnectionFactory(DbConnectionFactory factory) {
    if (factory) return factory;
    // Each call of the returned factory makes a new, unopened ODBC connection.
    return [] { return std::make_unique<OdbcConnection>(); };
}

std::unique_ptr<DbConnection> OpenVelmConnection(ProcessWide& pw, const DbConnectionFactory& factory,
                                                 const std::string& facility, VelmOpenFailure& why,
                                                 std::string& errorText) {
    why = VelmOpenFailure::None;
    ConnectionManager manager(pw);
    // When initialisation fails, no connection object is made and errorText is left unchanged.
    if (!InitConnectionManager(pw, manager)) {
        why = VelmOpenFailure::Manager;
        return nullptr;
    }
    try {
        // Only a ZepError from making, configuring or opening the connection is caught here; other
        // exceptions reach the caller.
        auto connection = DefaultConnectionFactory(factory)();
        if (facility.empty())
            manager.ConfigCnn4ZEPROOT(*connection);
        else
            manager.ConfigCnn4FACILITY(*connection, facility);
        connection->Open();
        return connection;
    } catch (const ZepError& e) {
        why = VelmOpenFailure::Connect;
        errorText = e.text();
        return nullptr;
    }
}
