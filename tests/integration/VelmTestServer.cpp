/*
 * Finds the shared test server from the state file named by X27350_VELM_STATE, reading it once per
 * process. It then builds connections and configuration from that server's fields. Connect uses
 * the credentials from the state file. ConnectAsOwner goes through the local socket as postgres.
 * CreateFacility and DropFacility work through the postgres database, because a database cannot be
 * created or dropped from a connection to itself.
 */
#include "integration/VelmTestServer.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"

namespace {

// Reads lines of the form KEY=value, skipping lines without '='. The value loses its quotes only
// when it both starts and ends with one, so VELM_PORT='5433' gives 5433. A missing file gives an
// empty map.
std::map<std::string, std::string> ReadState(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

}  // namespace

const VelmTestServer* VelmTestServer::Get(std::string& why) {
    static std::optional<VelmTestServer> server;
    static std::string failure;
    static bool loaded = false;
    // Reads the state file only on the first call; later calls return the cached result.
    if (!loaded) {
        loaded = true;
        const char* path = std::getenv("X27350_VELM_STATE");
        // With no variable set, failure stays empty, so the caller skips the test instead of
        // failing it.
        if (path && *path) {
            auto v = ReadState(path);
            // The port is the one key a readable state file must have.
            if (v["VELM_PORT"].empty()) {
                failure = std::string("the test server's state file ") + path + " cannot be read";
            } else {
                server = VelmTestServer{v["VELM_HOST"],     v["VELM_PORT"],   v["VELM_USER"],
                                        v["VELM_PASSWORD"], v["VELM_DRIVER"], v["VELM_SOCKET_DIR"]};
            }
        }
    }
    why = failure;
    return server ? &*server : nullptr;
}

std::string VelmTestServer::ConnectionString(const std::string& database) const {
    return "Provider=" + driver + ";Persist Security Info=False;Data Source=" + host + ";Initial Catalog=" + database +
           ";User ID=" + user + ";Password=" + password + ";OLE DB Services =-2;Application Name=27350;Port=" + port;
}

std::unique_ptr<OdbcConnection> VelmTestServer::Connect(const std::string& database) const {
    auto c = std::make_unique<OdbcConnection>();
    c->ConnectionString(ConnectionString(database));
    c->Open();
    return c;
}

std::unique_ptr<OdbcConnection> VelmTestServer::ConnectAsOwner() const {
    auto c = std::make_unique<OdbcConnection>();
    // The socket folder given as Data Source makes the driver use the local socket, where postgres
    // needs no password.
    c->ConnectionString("Provider=" + driver + ";Data Source=" + socketDir +
                        ";Initial Catalog=postgres;User ID=postgres;Port=" + port);
    c->Open();
    return c;
}

void VelmTestServer::Configure(ProcessWide& pw) const {
    auto& c = pw.gConfiguration;
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", driver);
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", host);
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=" + port);
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "10");
    c.setItem("KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", "30");
}

void VelmTestServer::CreateFacility(const std::string& name) const {
    auto c = Connect("postgres");
    // The name is double-quoted so its case is kept.
    c->Execute("CREATE DATABASE \"" + name + "\" TEMPLATE velm_facility_template");
}

void VelmTestServer::DropFacility(const std::string& name) const {
    auto c = Connect("postgres");
    // FORCE ends any connections still open to the database, and IF EXISTS makes a second drop
    // harmless.
    c->Execute("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
}

std::string UniqueFacilityName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The process id keeps names apart between processes, and the atomic counter keeps them apart
    // between threads. For example, prefix "wtp" in process 4321 first gives WTP_4321_1.
    return TextForms::Upper(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}
