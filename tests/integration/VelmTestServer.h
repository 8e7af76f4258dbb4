#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/OdbcConnection.h"

struct ProcessWide;

// The PostgreSQL server that the CTest fixture starts with
// scripts/velm-testdb.sh. Its state file is named by the environment variable
// X27350_VELM_STATE; tests run outside CTest skip.
struct VelmTestServer {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string driver;
    std::string socketDir;  // the server's local socket, where its owner "postgres" needs no password

    // The server, or nothing (with the reason) when it cannot be found.
    static const VelmTestServer* Get(std::string& why);

    // An OLE DB style connection string as the collector's connection
    // manager would build it, for a database on this server.
    std::string ConnectionString(const std::string& database) const;
    // An open connection as ZEPDBA to a database.
    std::unique_ptr<OdbcConnection> Connect(const std::string& database) const;
    // An open connection as the server's owner (a superuser: roles can be
    // made through it), over the local socket.
    std::unique_ptr<OdbcConnection> ConnectAsOwner() const;
    // Points the collector's connection keys at this server (SQL Server
    // dialect, the driver as provider, the port as customization).
    void Configure(ProcessWide& pw) const;
    // Creates a facility database from the facility template (tables and
    // procedures, no rows) and drops it again.
    void CreateFacility(const std::string& name) const;
    void DropFacility(const std::string& name) const;
};

// Skips the test when there is no server, fails it when the fixture's
// server cannot be read.
#define VELM_SERVER_OR_SKIP(server)                                                               \
    do {                                                                                          \
        std::string why_;                                                                         \
        server = VelmTestServer::Get(why_);                                                       \
        if (!server) {                                                                            \
            if (why_.empty()) GTEST_SKIP() << "no test server: run through ctest -L integration"; \
            FAIL() << why_;                                                                       \
        }                                                                                         \
    } while (0)

// A facility name no other test process uses at the same time.
std::string UniqueFacilityName(const std::string& prefix);
