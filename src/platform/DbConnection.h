#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "base/ZepError.h"  // DbErrors

// The database connection as the collector's database code sees it: an
// object that is configured with a connection string and time-outs, opened,
// asked text queries (rows of loose values) and statements with bound
// parameters, and that prepares stored-procedure calls with typed
// parameters. The ODBC implementation is OdbcConnection; tests use fakes.
// Every failure is raised as a ZepError whose number is the driver's native
// error and whose description is its diagnostic text.

// Bytes for a binary column. Kept apart from text, which the driver
// converts between character sets on its way.
struct DbBytes {
    std::string data;
    bool operator==(const DbBytes&) const = default;
};

// A parameter value: null, a date and time, a 32-bit whole number, a double,
// a text (UTF-8) or bytes.
class DbValue {
public:
    DbValue() = default;  // null
    DbValue(DateTime d) : v_(d) {}
    DbValue(std::int32_t i) : v_(i) {}
    DbValue(double d) : v_(d) {}
    DbValue(std::string s) : v_(std::move(s)) {}
    DbValue(const char* s) : v_(std::string(s)) {}
    DbValue(DbBytes b) : v_(std::move(b)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isDate() const { return std::holds_alternative<DateTime>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int32_t>(v_); }
    bool isDouble() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBytes() const { return std::holds_alternative<DbBytes>(v_); }

    DateTime date() const { return std::get<DateTime>(v_); }
    std::int32_t integer() const { return std::get<std::int32_t>(v_); }
    double number() const { return std::get<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    const std::string& bytes() const { return std::get<DbBytes>(v_).data; }

    bool operator==(const DbValue&) const = default;

private:
    std::variant<std::monostate, DateTime, std::int32_t, double, std::string, DbBytes> v_;
};

// The parameter types of the stored procedures: "date" carries a date and a
// time of day; varchar and nvarchar have a size in characters.
enum class DbType { Date, Int, Double, VarChar, NVarChar };
enum class DbDirection { In, Out };

struct DbParam {
    std::string name;
    DbType type = DbType::Int;
    DbDirection direction = DbDirection::In;
    std::int32_t size = 0;  // characters, for the text types
    bool operator==(const DbParam&) const = default;
};

// The rows of a query. Null stays Null; whole numbers come as 32-bit
// integers (wider ones as doubles), other numbers as doubles, dates and
// times as text "yyyy-mm-dd hh:mm:ss" (which the date parser reads), binary
// columns as text holding their bytes unchanged, all else as text.
struct DbRows {
    std::vector<std::string> columns;
    std::vector<std::vector<LooseValue>> rows;

    bool empty() const { return rows.empty(); }
    // Index of a column by name, ignoring case; -1 when there is none.
    int column(const std::string& name) const;
};

// A stored-procedure call prepared once and executed again and again with
// new values. Parameters are addressed by position (0-based) in the order
// they were declared.
class DbCommand {
public:
    virtual ~DbCommand() = default;
    const std::string& procedure() const { return procedure_; }
    const std::vector<DbParam>& params() const { return params_; }

    // Sets an input parameter's value for the next execution.
    virtual void Set(std::size_t index, const DbValue& value) = 0;
    // Runs the call; output parameters can be read afterwards.
    virtual void Execute() = 0;
    // The value of a parameter after the last execution (inputs as set).
    virtual DbValue Get(std::size_t index) const = 0;

protected:
    DbCommand(std::string procedure, std::vector<DbParam> params)
        : procedure_(std::move(procedure)), params_(std::move(params)) {}

private:
    std::string procedure_;
    std::vector<DbParam> params_;
};

class DbConnection {
public:
    virtual ~DbConnection() = default;
    DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Settings, applied when the connection is opened. Changing the
    // connection string of an open connection is refused.
    void ConnectionString(const std::string& text);
    const std::string& ConnectionString() const { return connectionString_; }
    void CommandTimeout(std::int32_t seconds) { commandTimeout_ = seconds; }
    std::int32_t CommandTimeout() const { return commandTimeout_; }
    void ConnectionTimeout(std::int32_t seconds) { connectionTimeout_ = seconds; }
    std::int32_t ConnectionTimeout() const { return connectionTimeout_; }
    // Results are always fetched whole into memory, so the cursor is on the
    // client in any case; the setting is kept for those who ask.
    void ClientCursor(bool on) { clientCursor_ = on; }
    bool ClientCursor() const { return clientCursor_; }
    // The "Data Source" item of the connection string.
    std::string DataSource() const;

    // Opens with everything taken from the connection string.
    virtual void Open() = 0;
    // Closes; never fails. Prepared commands of this connection stop working.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // A query with its rows; `params` are bound to the "?" markers in order.
    virtual DbRows Query(const std::string& sql, const std::vector<DbValue>& params) = 0;
    DbRows Query(const std::string& sql) { return Query(sql, {}); }
    // A statement without rows; returns the number of rows affected (or -1).
    virtual long Execute(const std::string& sql, const std::vector<DbValue>& params) = 0;
    long Execute(const std::string& sql) { return Execute(sql, {}); }
    // Prepares {call procedure(?,...)} with the given parameters.
    virtual std::unique_ptr<DbCommand> PrepareCall(const std::string& procedure,
                                                   const std::vector<DbParam>& params) = 0;

private:
    std::string connectionString_;
    std::int32_t commandTimeout_ = 30;
    std::int32_t connectionTimeout_ = 15;
    bool clientCursor_ = false;
};
