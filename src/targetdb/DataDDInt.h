#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"

struct ProcessWide;
class DbConnection;
class DbCommand;

// The interval tables of one resolution (4-hourly, hourly, 30-, 15-, 5- or
// 1-minute) of a facility database, reached only through Velm's stored
// procedures: values, status, forced flag and comments. The procedures are
// named after the table suffix (WRITEDDH, SEEKFDDH, ... for hourly tables)
// and prepared once per connection.
//
// Lookups that find nothing set NoMatch and leave the caller's outputs as
// they were. Database errors reach the caller unchanged, except in
// SetStatus, which swallows them.
class DataDDInt {
public:
    explicit DataDDInt(const ProcessWide& pw);
    ~DataDDInt();
    DataDDInt(const DataDDInt&) = delete;
    DataDDInt& operator=(const DataDDInt&) = delete;

    // Keeps the connection (not owned), derives the suffix and the interval
    // length from the intervals per day and prepares the eight procedures.
    void ConnectTo(DbConnection& connection, std::int32_t intervalsPerDay);

    void DeleteComment(DateTime slotStart, std::int32_t varId);
    void WriteComment(DateTime slotStart, DateTime dateStamp, std::int32_t varId, const std::string& comment);
    // A comment is found when it is neither null nor empty.
    void SeekComment(DateTime slotStart, std::int32_t varId, std::string& comment, std::string* auditUser = nullptr,
                     DateTime* auditTimeStamp = nullptr);
    void SeekData(DateTime slotStart, std::int32_t varId, DateTime& dateStamp, double& value, std::string& text,
                  std::string* auditUser = nullptr, DateTime* auditTimeStamp = nullptr, std::int32_t* status = nullptr,
                  std::int32_t* forced = nullptr);
    void DeleteData(DateTime slotStart, std::int32_t varId);
    void WriteData(DateTime slotStart, DateTime dateStamp, std::int32_t varId, double value, const std::string& text,
                   std::int32_t status);
    // Rewrites the slot's row with a new status when it has another one.
    void SetStatus(DateTime anyTimeInSlot, std::int32_t varId, std::int32_t status);
    void SetForced(DateTime anyTimeInSlot, std::int32_t varId, std::int32_t forced);
    bool NoMatch() const { return noMatch_; }
    std::int32_t GetCurrentIntervalsInDay() const { return intervalsPerDay_; }
    std::int32_t GetMinutesPerInterval() const { return minutesPerInterval_; }
    // The start of the slot (of this resolution) that holds `t`.
    DateTime GetSlotStartDateTime(DateTime t) const;
    // The n-th row (1 = first; below 1 counts as 1) of a variable from
    // `rangeStart` to `rangeEnd`, by date stamp.
    void SeekNext(DateTime rangeStart, DateTime rangeEnd, std::int32_t varId, DateTime& dateStamp, double& value,
                  std::string& text, std::int32_t n, std::string* auditUser = nullptr,
                  DateTime* auditTimeStamp = nullptr, std::int32_t* status = nullptr, std::int32_t* forced = nullptr);

    // The one-character table suffix ("4", "H", "3", "F", "5", "1").
    const std::string& TableSuffix() const { return suffix_; }

private:
    DateTime SlotEnd(DateTime slotStart) const { return slotStart.addMinutes(minutesPerInterval_); }
    void RequireConnection() const;

    const ProcessWide& pw_;
    DbConnection* connection_ = nullptr;
    std::int32_t intervalsPerDay_ = 0;
    std::int32_t minutesPerInterval_ = 0;
    std::string suffix_;
    bool noMatch_ = true;
    std::unique_ptr<DbCommand> write_, seek_, seekNext_, delete_, setForced_, seekComment_, writeComment_,
        deleteComment_;
};
