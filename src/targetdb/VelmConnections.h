#pragma once

#include <functional>
#include <memory>
#include <string>

struct ProcessWide;
class DbConnection;

// Makes the (unopened) connection objects of the database code; tests hand
// in fakes.
using DbConnectionFactory = std::function<std::unique_ptr<DbConnection>()>;

// The ODBC connection, when the caller gave no factory.
DbConnectionFactory DefaultConnectionFactory(DbConnectionFactory factory);

// Why a connection could not be opened.
enum class VelmOpenFailure { None, Manager, Connect };

// A new connection manager initialised from the connection keys, and a
// connection configured for the root area (facility "") or a facility's
// area and opened directly (no progress window). Null on failure, with the
// reason and, for a failed open, the error text (number " - " description).
std::unique_ptr<DbConnection> OpenVelmConnection(ProcessWide& pw, const DbConnectionFactory& factory,
                                                 const std::string& facility, VelmOpenFailure& why,
                                                 std::string& errorText);
