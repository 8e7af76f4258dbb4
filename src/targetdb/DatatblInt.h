#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"

struct ProcessWide;
class DbConnection;
class DbCommand;

// The daily table (DATATBL) of a facility database through Velm's stored
// procedures: values, status and forced flag, one row per variable and day.
// Database errors reach the caller unchanged.
class DatatblInt {
public:
    explicit DatatblInt(const ProcessWide& pw);
    ~DatatblInt();
    DatatblInt(const DatatblInt&) = delete;
    DatatblInt& operator=(const DatatblInt&) = delete;

    // Keeps the connection (not owned) and prepares the procedures.
    void Connect(DbConnection& connection);
    // Sets NoMatch when there is no row; the caller's outputs then stay as
    // they were, except `forced`, which is set to 0 first.
    void SeekDateVarId(DateTime date, std::int32_t varId, double& value, std::string& text,
                       std::string* auditUser = nullptr, DateTime* auditTimeStamp = nullptr,
                       std::int32_t* forced = nullptr, std::int32_t* status = nullptr);
    void deletedtbl(DateTime date, std::int32_t varId);
    void WriteData(DateTime date, std::int32_t varId, double value, const std::string& text, std::int32_t status);
    void SetForced(DateTime date, std::int32_t varId, std::int32_t forced);
    // Rewrites the day's row with a new status when it has another one.
    void SetStatus(DateTime date, std::int32_t varId, std::int32_t status);
    bool NoMatch() const { return noMatch_; }

private:
    void RequireConnection() const;

    const ProcessWide& pw_;
    DbConnection* connection_ = nullptr;
    bool noMatch_ = true;
    std::unique_ptr<DbCommand> seek_, delete_, write_, setForced_;
};
