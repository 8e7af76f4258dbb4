/*
 * Writes imported values, comments and logbook entries to a facility database over one connection
 * that it opens when needed and owns. Each value or comment write clears the result flags, checks
 * facilID, LockDate and the connection, then takes the daily or the interval path by type code.
 * Stamps before LockDate, and values below a stored higher approval level, are reported as done
 * without writing. Table wrappers are created on first use over the current connection and are
 * destroyed along with it. TestMode runs every check and sets the logical-write flag but stores
 * nothing.
 */
#include "targetdb/CommonFacilityWriter.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "import/VarTypeFunctions.h"
#include "platform/Clock.h"
#include "platform/OdbcConnection.h"
#include "targetdb/CommentsInt.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/DataDDInt.h"
#include "targetdb/DatatblInt.h"

namespace {

// The first `n` characters of UTF-8 text (never a partial character).
std::string FirstCharacters(const std::string& s, std::size_t n) {
    // Counts only bytes that start a character, skipping continuation bytes of the form 10xxxxxx;
    // for "éa" with n 1 the cut falls before 'a', keeping both bytes of "é".
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

std::string ErrorText(const std::exception& e) {
    // A ZepError already carries its number and text; any other exception gets -1 as its number.
    if (const auto* z = dynamic_cast<const ZepError*>(&e)) return z->text();
    return "-1 - " + std::string(e.what());
}

}  // namespace

CommonFacilityWriter::CommonFacilityWriter(ProcessWide& pw, DbConnectionFactory connectionFactory)
    : pw_(pw), connectionFactory_(std::move(connectionFactory)) {
    if (!connectionFactory_) connectionFactory_ = [] { return std::make_unique<OdbcConnection>(); };
}

CommonFacilityWriter::~CommonFacilityWriter() { DestroyConnection(); }

// Runs from the destructor and before a new connection is adopted, and clears the cached tables
// even when no connection is held.
void CommonFacilityWriter::DestroyConnection() {
    // The tables' prepared commands belong to the connection.
    dailyTable_.reset();
    dailyComments_.reset();
    intervalTables_.clear();
    if (!connection_) return;
    connection_->Close();
    connection_.reset();
}

DatatblInt& CommonFacilityWriter::DailyTable() {
    // The connection must already be open; every caller reaches this only after EnsureConnection.
    if (!dailyTable_) {
        auto table = std::make_unique<DatatblInt>(pw_);
        table->Connect(*connection_);
        dailyTable_ = std::move(table);
    }
    return *dailyTable_;
}

DataDDInt& CommonFacilityWriter::IntervalTable(std::int32_t slotsPerDay) {
    // operator[] leaves a null entry if ConnectTo throws. Building into fresh first means the next
    // call finds null and tries again instead of keeping a half-connected table. Each
    // slots-per-day count has its own table.
    auto& table = intervalTables_[slotsPerDay];
    if (!table) {
        auto fresh = std::make_unique<DataDDInt>(pw_);
        fresh->ConnectTo(*connection_, slotsPerDay);
        table = std::move(fresh);
    }
    return *table;
}

CommentsInt& CommonFacilityWriter::DailyComments() {
    if (!dailyComments_) {
        auto table = std::make_unique<CommentsInt>(pw_);
        table->Connect(*connection_);
        dailyComments_ = std::move(table);
    }
    return *dailyComments_;
}

bool CommonFacilityWriter::ConnectionAlive() {
    if (!connection_) return false;
    try {
        // The connection counts as alive only when AliveQuery yields a first cell that is numeric
        // and not null; an empty result or any thrown error counts as dead.
        const DbRows rows = connection_->Query(AliveQuery);
        return !rows.empty() && !rows.rows[0].empty() && rows.rows[0][0].toDouble().has_value() &&
               !rows.rows[0][0].isNull();
    } catch (const std::exception&) {
        return false;
    }
}

bool CommonFacilityWriter::OpenFacilityConnection() {
    // The new connection is opened before the old one is destroyed, so a failed open leaves the
    // current connection and its tables in place.
    auto connection = connectionFactory_();
    ConnectionManager manager(pw_);
    if (!InitConnectionManager(pw_, manager)) return false;
    try {
        manager.ConfigCnn4FACILITY(*connection, facilID);
        connection->Open();
    } catch (const std::exception& e) {
        LogActivity(pw_, "Unable to Open Connection to Korvan Velm. Error : " + ErrorText(e), 1);
        return false;
    }
    DestroyConnection();
    connection_ = std::move(connection);
    return true;
}

bool CommonFacilityWriter::EnsureConnection() {
    // A connection that fails the test is left for the import run to
    // destroy; it calls again after its wait.
    if (!connection_ && !OpenFacilityConnection()) return false;
    // The result is the test on whatever connection is now held, whether it was opened just now or
    // earlier.
    return ConnectionAlive();
}

// Called at the start of each write, so the flags and the stamp describe that call only.
void CommonFacilityWriter::ClearFlags() {
    PerfromedPhysicalWrite = false;
    PerfromedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    PerfromedWriteDateStamp = DateTime();
}

bool CommonFacilityWriter::LockedOut(DateTime stamp) {
    // A stamp equal to LockDate can still be written; anything earlier is locked, and the caller
    // reports success with ApprovalLevelDisabledWrite set and no write.
    if (stamp >= LockDate) return false;
    ApprovalLevelDisabledWrite = true;
    PerfromedWriteDateStamp = stamp;
    return true;
}

bool CommonFacilityWriter::WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                                             const std::string& text, std::int32_t approval, const std::string&,
                                             std::int32_t, const std::string&) {
    // The last three arguments are accepted and ignored; this is the same as the six-argument
    // form.
    return WriteToKorvanVelm(typeCode, id, date, value, text, approval);
}

bool CommonFacilityWriter::WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                                             const std::string& text, std::int32_t approval) {
    ClearFlags();
    // Without a facility id or a LockDate set, nothing is tried and the result is false.
    if (facilID.empty() || LockDate == DateTime()) return false;
    if (!EnsureConnection()) return false;
    // Daily values are keyed by the date alone. Other types are keyed by SlotDateStamp and go to
    // the table for their slots per day.
    if (VarTypeFunctions::IsDaily(typeCode)) return WriteDailyValue(id, date.date(), value, text, approval);
    return WriteIntervalValue(VarTypeFunctions::SlotsPerDay(typeCode), id,
                              VarTypeFunctions::SlotDateStamp(date, typeCode), value, text, approval);
}

bool CommonFacilityWriter::WriteDailyValue(std::int32_t id, DateTime day, double value, const std::string& text,
                                           std::int32_t approval) {
    return WriteValue(
        day, approval,
        [&]() -> std::optional<std::int32_t> {
            DatatblInt& table = DailyTable();
            double storedValue = 0;
            std::string storedText, auditUser;
            DateTime auditTime;
            std::int32_t forced = 0, status = 0;
            table.SeekDateVarId(day, id, storedValue, storedText, &auditUser, &auditTime, &forced, &status);
            // No row yet means there is no stored approval to compare with, so the write goes
            // ahead.
            if (table.NoMatch()) return std::nullopt;
            return status;
        },
        [&] { DailyTable().WriteData(day, id, value, text, approval); });
}

bool CommonFacilityWriter::WriteIntervalValue(std::int32_t slotsPerDay, std::int32_t id, DateTime slot, double value,
                                              const std::string& text, std::int32_t approval) {
    return WriteValue(
        slot, approval,
        [&]() -> std::optional<std::int32_t> {
            DataDDInt& table = IntervalTable(slotsPerDay);
            DateTime storedStamp, auditTime;
            double storedValue = 0;
            std::string storedText, auditUser;
            std::int32_t status = 0, forced = 0;
            table.SeekData(slot, id, storedStamp, storedValue, storedText, &auditUser, &auditTime, &status, &forced);
            if (table.NoMatch()) return std::nullopt;
            return status;
        },
        [&] {
            pw_.gLog.WriteLog("Writing DD Value to database.", 9);
            IntervalTable(slotsPerDay).WriteData(slot, slot, id, value, text, approval);
        });
}

bool CommonFacilityWriter::WriteValue(DateTime stamp, std::int32_t approval,
                                      const std::function<std::optional<std::int32_t>()>& storedApproval,
                                      const std::function<void()>& write) {
    if (LockedOut(stamp)) return true;
    try {
        const std::optional<std::int32_t> stored = storedApproval();
        // If the stored level is 3, an incoming 2 is blocked, while an incoming 3 or 4 overwrites
        // it.
        if (stored && approval < *stored) {
            // What is stored has a higher approval level than this value.
            ApprovalLevelDisabledWrite = true;
            PerfromedWriteDateStamp = stamp;
            return true;
        }
        // In TestMode the seek and the approval check still run, and the logical flag and stamp
        // are set, but nothing is written.
        if (!TestMode) {
            write();
            PerfromedPhysicalWrite = true;
        }
        PerfromedWriteDateStamp = stamp;
        PerfromedLogicalWrite = true;
        return true;
    } catch (const std::exception& e) {
        // An error from the seek or the write is logged with its number and gives false.
        pw_.gLog.WriteLog(ErrorText(e), 0);
        return false;
    }
}

bool CommonFacilityWriter::WriteCOMtoKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date,
                                                const std::string& comment) {
    ClearFlags();
    if (facilID.empty() || LockDate == DateTime()) return false;
    if (!EnsureConnection()) return false;
    // Comments are cut to 2000 characters, the length CommentsInt declares for comment_in.
    const std::string cut = FirstCharacters(comment, 2000);
    if (VarTypeFunctions::IsDaily(typeCode)) return WriteDailyComment(id, date.date(), cut);
    return WriteIntervalComment(VarTypeFunctions::SlotsPerDay(typeCode), id,
                                VarTypeFunctions::SlotDateStamp(date, typeCode), cut);
}

bool CommonFacilityWriter::WriteDailyComment(std::int32_t id, DateTime day, const std::string& comment) {
    // Comments skip the approval check that values get; only the lock date can hold them back, and
    // a failure gives false.
    if (LockedOut(day)) return true;
    try {
        CommentsInt& table = DailyComments();
        if (!TestMode) {
            table.WriteData(day, id, comment);
            PerfromedPhysicalWrite = true;
        }
        PerfromedWriteDateStamp = day;
        PerfromedLogicalWrite = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CommonFacilityWriter::WriteIntervalComment(std::int32_t slotsPerDay, std::int32_t id, DateTime slot,
                                                const std::string& comment) {
    if (LockedOut(slot)) return true;
    try {
        DataDDInt& table = IntervalTable(slotsPerDay);
        if (!TestMode) {
            table.WriteComment(slot, slot, id, comment);
            PerfromedPhysicalWrite = true;
        }
        PerfromedWriteDateStamp = slot;
        PerfromedLogicalWrite = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Both forms bind six values in the order WriteToLogbook passes them.
std::string CommonFacilityWriter::LogbookInsertSql(int dbType) {
    // COMMENT is a reserved word on Oracle; its columns are upper case there.
    if (dbType == 1) {
        return "insert into logbookentries (\"COMMENT\", \"TIMESTAMP\", datestamp, lbid, audituser, audittimestamp) "
               "values (?, ?, ?, ?, ?, ?)";
    }
    return "insert into logbookentries (comment, timestamp, datestamp, lbid, audituser, audittimestamp) "
           "values (?, ?, ?, ?, ?, ?)";
}

bool CommonFacilityWriter::LogbookExists(std::int32_t id) {
    try {
        // A failed query counts as no such logbook, so the fallback to the default logbook, or to
        // 0, follows.
        return !connection_->Query(LogbookQuery, {id}).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool CommonFacilityWriter::WriteToLogbook(std::int32_t logbookId, DateTime dateStamp, DateTime timeStamp,
                                          const std::string& comment, std::int32_t defaultLogbookId) {
    // A blank comment counts as written, and no connection is opened for it.
    if (TextForms::Trim(comment).empty()) return true;
    try {
        // Unlike the value writers, this only opens a connection when none is held and does not
        // test it with ConnectionAlive.
        if (!connection_ && !OpenFacilityConnection()) {
            throw ZepError(DbErrors::ConnectionClosed, "No connection to the facility database " + facilID);
        }
        // An unknown logbookId with an existing defaultLogbookId files the entry under the
        // default; if neither exists, it goes under 0.
        const std::int32_t lbid = LogbookExists(logbookId)          ? logbookId
                                  : LogbookExists(defaultLogbookId) ? defaultLogbookId
                                                                    : 0;
        // TestMode returns after the logbook lookup, so a connection is still needed but nothing
        // is inserted.
        if (TestMode) return true;
        const std::vector<DbValue> values = {comment, timeStamp, dateStamp, lbid, AuditUserName(pw_), pw_.clock.Now()};
        connection_->Execute(LogbookInsertSql(pw_.gDbType), values);
        return true;
    } catch (const std::exception& e) {
        LogActivity(pw_, "Error in WriteToLogbook: " + ErrorText(e), 0);
        return false;
    }
}
