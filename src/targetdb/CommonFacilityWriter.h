#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "import/FacilityWriter.h"

struct ProcessWide;
class DbConnection;
class DataDDInt;
class DatatblInt;
class CommentsInt;

// Makes the (unopened) connection objects of the database code; tests hand
// in fakes.
using DbConnectionFactory = std::function<std::unique_ptr<DbConnection>()>;

// Stores the computed values of one facility in the Velm database. It owns
// the facility connection (opened by the first write), decides per value
// whether it may be written (the facility's lock date, the approval level of
// what is stored) and writes through the data-table procedures, prepared once
// per connection. The flags of
// IFacilityWriter tell what the last call did. False from a write means it
// could not be carried out (no connection, a database error): the import run
// then destroys the connection and tries again.
class CommonFacilityWriter : public IFacilityWriter {
public:
    explicit CommonFacilityWriter(ProcessWide& pw, DbConnectionFactory connectionFactory = {});
    ~CommonFacilityWriter() override;
    CommonFacilityWriter(const CommonFacilityWriter&) = delete;
    CommonFacilityWriter& operator=(const CommonFacilityWriter&) = delete;

    // The SCADA tag, stop minutes and statistic (for the CSV writer) are not
    // stored in the database.
    bool WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                           const std::string& text, std::int32_t approval, const std::string& scadaTag,
                           std::int32_t stopMinutes, const std::string& statistic) override;
    bool WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                           const std::string& text, std::int32_t approval);
    void DestroyConnection() override;

    // True when the connection answers a query on the approval table.
    bool ConnectionAlive();
    // Writes a comment (cut to 2000 characters) instead of a value; only the
    // lock date is checked.
    bool WriteCOMtoKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, const std::string& comment);
    // Adds a logbook entry to logbook `logbookId`, or to `defaultLogbookId`
    // when that logbook does not exist, or to logbook 0. A blank comment adds
    // nothing. In test mode nothing is added.
    bool WriteToLogbook(std::int32_t logbookId, DateTime dateStamp, DateTime timeStamp, const std::string& comment,
                        std::int32_t defaultLogbookId);

    // The logbook insert for a database kind (1 Oracle, 2 SQL Server); every
    // value is a bound parameter, in the order comment, timestamp,
    // datestamp, lbid, audituser, audittimestamp.
    static std::string LogbookInsertSql(int dbType);
    static constexpr const char* AliveQuery = "select count(id) from approvalini";
    static constexpr const char* LogbookQuery = "select id from logbook where id=?";

private:
    void ClearFlags();
    bool OpenFacilityConnection();
    bool EnsureConnection();
    bool WriteDailyValue(std::int32_t id, DateTime day, double value, const std::string& text, std::int32_t approval);
    bool WriteIntervalValue(std::int32_t slotsPerDay, std::int32_t id, DateTime slot, double value,
                            const std::string& text, std::int32_t approval);
    // The decision for one value, daily or interval alike: skipped before the
    // lock date; blocked when the stored row (`storedApproval`: its level,
    // none without a row) has a higher approval level; otherwise written,
    // except in test mode. False only when the database failed (logged).
    bool WriteValue(DateTime stamp, std::int32_t approval,
                    const std::function<std::optional<std::int32_t>()>& storedApproval,
                    const std::function<void()>& write);
    bool WriteDailyComment(std::int32_t id, DateTime day, const std::string& comment);
    bool WriteIntervalComment(std::int32_t slotsPerDay, std::int32_t id, DateTime slot, const std::string& comment);
    bool LogbookExists(std::int32_t id);
    // Before the lock date: the value is skipped (a success).
    bool LockedOut(DateTime stamp);
    // The data tables on the current connection, each prepared on first use
    // and kept with the connection.
    DatatblInt& DailyTable();
    DataDDInt& IntervalTable(std::int32_t slotsPerDay);
    CommentsInt& DailyComments();

    ProcessWide& pw_;
    DbConnectionFactory connectionFactory_;
    std::unique_ptr<DbConnection> connection_;
    std::unique_ptr<DatatblInt> dailyTable_;
    std::unique_ptr<CommentsInt> dailyComments_;
    std::map<std::int32_t, std::unique_ptr<DataDDInt>> intervalTables_;
};
