/*
 * Reads and writes the rows of one interval resolution through stored procedures whose names carry
 * a table suffix. ConnectTo must run first: it checks the intervals per day, picks the suffix and
 * interval length, and prepares eight commands on the connection. Each public call fills its
 * command's parameters by position, always with a slot end of slot start plus minutesPerInterval_,
 * and executes it. The seeks read outputs back through the StoredProcedureValues conversions and
 * record in noMatch_ whether a row came back. SetStatus builds on SeekData and WriteData and reads
 * noMatch_ between them.
 */
#include "targetdb/DataDDInt.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "platform/DbConnection.h"
#include "targetdb/StoredProcedureValues.h"

using namespace StoredProcedureValues;

namespace {

// One known intervals-per-day count with its procedure suffix and slot length; minutes is 1440
// divided by intervals, so 24 gives 60 and 288 gives 5.
struct Resolution {
    std::int32_t intervals;
    const char* suffix;
    std::int32_t minutes;
};

// ConnectTo scans this table; a count not listed keeps suffix "H" and a computed length, and
// GetSlotStartDateTime has its own switch over the same six counts.
constexpr Resolution kResolutions[] = {
    {6, "4", 240}, {24, "H", 60}, {48, "3", 30}, {96, "F", 15}, {288, "5", 5}, {1440, "1", 1},
};

// Parameter positions of the procedures, in the order of their declaration.
namespace Write {
// Each enum value is an index into the parameter list of the matching PrepareCall in ConnectTo, so
// the two orders must change together or Set and Get bind the wrong parameter.
enum { Date, VarId, Value, Text, AuditUser, SlotStart, SlotEnd, Status };
}
namespace Seek {
// Inputs and outputs are interleaved here, so the input positions (DateStamp, VarId, SlotStart,
// SlotEnd) are not contiguous; Get reads the outputs by these same indexes after Execute.
enum {
    DateStamp,
    VarId,
    Value,
    Text,
    FoundVarId,
    AuditUser,
    AuditTime,
    DateStampOut,
    SlotStart,
    SlotEnd,
    Status,
    Forced
};
}
namespace SeekNext {
// TopNum carries the n of SeekNext, the rank of the row the procedure returns within the range.
enum { VarId, RangeStart, RangeEnd, TopNum, FoundVarId, DateStamp, Value, Text, AuditUser, AuditTime, Status, Forced };
}
namespace Delete {
// SlotEnd comes last here but third in DeleteC, so each enum follows only its own procedure's
// declaration.
enum { SlotStart, VarId, AuditUser, SlotEnd };
}
namespace SetF {
enum { SlotStart, SlotEnd, VarId, AuditUser, Forced };
}
namespace SeekC {
enum { VarId, Comment, AuditUser, AuditTime, SlotStart, SlotEnd };
}
namespace WriteC {
enum { DateStamp, VarId, Comment, AuditUser, SlotStart, SlotEnd };
}
namespace DeleteC {
enum { SlotStart, VarId, SlotEnd, AuditUser };
}

}  // namespace

// Keeps pw_ by reference, so the ProcessWide must outlive this object; it only feeds the audit
// user name of writes and deletes.
DataDDInt::DataDDInt(const ProcessWide& pw) : pw_(pw) {}
DataDDInt::~DataDDInt() = default;

// The count is checked before any state changes, so a rejected call leaves an earlier connection
// and its commands in place.
void DataDDInt::ConnectTo(DbConnection& connection, std::int32_t intervalsPerDay) {
    if (intervalsPerDay <= 0) {
        throw ZepError(ZepErrors::InvalidArgument, "A data table needs a positive number of intervals per day, not " +
                                                       std::to_string(intervalsPerDay));
    }
    // The commands of a previous connection are released before preparing new ones; if preparing
    // WRITEDD throws, write_ stays empty and RequireConnection keeps refusing calls.
    write_.reset();
    seek_.reset();
    seekNext_.reset();
    delete_.reset();
    setForced_.reset();
    seekComment_.reset();
    writeComment_.reset();
    deleteComment_.reset();
    connection_ = &connection;
    intervalsPerDay_ = intervalsPerDay;
    suffix_ = "H";
    // Default for counts not in kResolutions: 12 intervals gives 1440/12 = 120 minutes, 7 gives
    // 205.71, rounded to 206.
    minutesPerInterval_ = static_cast<std::int32_t>(TextForms::RoundHalfEven(1440.0 / intervalsPerDay));
    // A listed count overrides both defaults; for 48 the suffix becomes "3" and the length 30.
    for (const Resolution& r : kResolutions) {
        if (r.intervals == intervalsPerDay) {
            suffix_ = r.suffix;
            minutesPerInterval_ = r.minutes;
        }
    }
    const std::string& s = suffix_;
    // These parameter lists fix the positions that the Write, Seek and other enums index.
    write_ = connection.PrepareCall(
        "WRITEDD" + s, {In("date", DbType::Date), In("varid", DbType::Int), In("value", DbType::Double),
                        In("textvalue", DbType::NVarChar, 255), In("audituser", DbType::VarChar, 50),
                        In("slotstarttime", DbType::Date), In("slotendtime", DbType::Date), In("status", DbType::Int)});
    seek_ = connection.PrepareCall(
        "SEEKFDD" + s,
        {In("datestamp_1", DbType::Date), In("varid_2", DbType::Int), Out("curvalue_3", DbType::Double),
         Out("textvalue_4", DbType::NVarChar, 255), Out("varid_5", DbType::Int), Out("audituser", DbType::VarChar, 50),
         Out("audittimestamp", DbType::Date), Out("datestamp_out", DbType::Date), In("slotstarttime", DbType::Date),
         In("slotendtime", DbType::Date), Out("status", DbType::Int), Out("forced", DbType::Int)});
    seekNext_ = connection.PrepareCall(
        "SEEKNEXTDD" + s,
        {In("varid_in", DbType::Int), In("slotstart_in", DbType::Date), In("slotend_in", DbType::Date),
         In("topnum_in", DbType::Int), Out("varid_out", DbType::Int), Out("datestamp_out", DbType::Date),
         Out("curvalue_out", DbType::Double), Out("textvalue_out", DbType::NVarChar, 255),
         Out("audituser_out", DbType::VarChar, 50), Out("audittimestamp_out", DbType::Date),
         Out("status_out", DbType::Int), Out("forced_out", DbType::Int)});
    delete_ =
        connection.PrepareCall("DELETEDD" + s, {In("slotstarttime", DbType::Date), In("varid", DbType::Int),
                                                In("audituser", DbType::VarChar, 50), In("slotendtime", DbType::Date)});
    setForced_ = connection.PrepareCall(
        "SETFDD" + s, {In("slotstarttime", DbType::Date), In("slotendtime", DbType::Date), In("varid", DbType::Int),
                       In("audituser", DbType::VarChar, 50), In("forced", DbType::Int)});
    // The comment procedures reuse the suffix with "_C" appended, e.g. "SEEKDDH_C" when there are
    // 24 intervals per day.
    seekComment_ = connection.PrepareCall(
        "SEEKDD" + s + "_C",
        {In("varid_in", DbType::Int), Out("comment_out", DbType::NVarChar, 2000), Out("audituser", DbType::VarChar, 50),
         Out("audittimestamp", DbType::Date), In("slotstarttime", DbType::Date), In("slotendtime", DbType::Date)});
    writeComment_ = connection.PrepareCall(
        "WRITEDD" + s + "_C",
        {In("datestamp_1", DbType::Date), In("varid_2", DbType::Int), In("comment_in", DbType::NVarChar, 2000),
         In("audituser", DbType::VarChar, 50), In("slotstarttime", DbType::Date), In("slotendtime", DbType::Date)});
    deleteComment_ = connection.PrepareCall("DELETEDD" + s + "_C",
                                            {In("slotstarttime", DbType::Date), In("varid_2", DbType::Int),
                                             In("slotendtime", DbType::Date), In("audituser", DbType::VarChar, 50)});
}

// write_ is tested as the sign that ConnectTo got through preparation; a connection alone is not
// enough.
void DataDDInt::RequireConnection() const {
    if (!connection_ || !write_) throw ZepError(DbErrors::ConnectionClosed, "The data table is not connected");
}

void DataDDInt::DeleteComment(DateTime slotStart, std::int32_t varId) {
    RequireConnection();
    DbCommand& c = *deleteComment_;
    c.Set(DeleteC::SlotStart, slotStart);
    c.Set(DeleteC::VarId, varId);
    // The end is derived, so callers pass only the slot start; with 15-minute slots a start of
    // 10:15 gives an end of 10:30.
    c.Set(DeleteC::SlotEnd, SlotEnd(slotStart));
    c.Set(DeleteC::AuditUser, AuditUserName(pw_));
    c.Execute();
}

void DataDDInt::WriteComment(DateTime slotStart, DateTime dateStamp, std::int32_t varId, const std::string& comment) {
    RequireConnection();
    DbCommand& c = *writeComment_;
    c.Set(WriteC::DateStamp, dateStamp);
    c.Set(WriteC::VarId, varId);
    c.Set(WriteC::Comment, comment);
    c.Set(WriteC::AuditUser, AuditUserName(pw_));
    c.Set(WriteC::SlotStart, slotStart);
    c.Set(WriteC::SlotEnd, SlotEnd(slotStart));
    c.Execute();
}

// AuditUser and AuditTime are outputs read only when the caller passes a pointer; the comment
// output holds at most 2000 characters.
void DataDDInt::SeekComment(DateTime slotStart, std::int32_t varId, std::string& comment, std::string* auditUser,
                            DateTime* auditTimeStamp) {
    RequireConnection();
    DbCommand& c = *seekComment_;
    c.Set(SeekC::VarId, varId);
    c.Set(SeekC::SlotStart, slotStart);
    c.Set(SeekC::SlotEnd, SlotEnd(slotStart));
    c.Execute();
    const DbValue found = c.Get(SeekC::Comment);
    // An empty text counts as no comment, like null, and leaves `comment` unchanged.
    if (found.isNull() || (found.isText() && found.text().empty())) {
        noMatch_ = true;
        return;
    }
    noMatch_ = false;
    // A non-null value that is not text still counts as found and yields an empty comment.
    comment = found.isText() ? found.text() : std::string();
    if (auditUser) *auditUser = AsTrimmedText(c.Get(SeekC::AuditUser));
    if (auditTimeStamp) *auditTimeStamp = AsDate(c.Get(SeekC::AuditTime));
}

void DataDDInt::SeekData(DateTime slotStart, std::int32_t varId, DateTime& dateStamp, double& value, std::string& text,
                         std::string* auditUser, DateTime* auditTimeStamp, std::int32_t* status, std::int32_t* forced) {
    RequireConnection();
    DbCommand& c = *seek_;
    // The start of the slot goes both into the date stamp input and into the slot start input.
    c.Set(Seek::DateStamp, slotStart);
    c.Set(Seek::VarId, varId);
    c.Set(Seek::SlotStart, slotStart);
    c.Set(Seek::SlotEnd, SlotEnd(slotStart));
    c.Execute();
    // The varid_5 output decides whether a row was found; the other outputs are read only past
    // this test.
    if (c.Get(Seek::FoundVarId).isNull()) {
        noMatch_ = true;
        return;
    }
    noMatch_ = false;
    value = AsDouble(c.Get(Seek::Value));
    dateStamp = AsDate(c.Get(Seek::DateStampOut));
    // Text comes back trimmed, so stored padding is not returned to the caller.
    text = AsTrimmedText(c.Get(Seek::Text));
    if (auditUser) *auditUser = AsTrimmedText(c.Get(Seek::AuditUser));
    if (auditTimeStamp) *auditTimeStamp = AsDate(c.Get(Seek::AuditTime));
    if (status) *status = AsInt(c.Get(Seek::Status));
    if (forced) *forced = AsInt(c.Get(Seek::Forced));
}

void DataDDInt::SeekNext(DateTime rangeStart, DateTime rangeEnd, std::int32_t varId, DateTime& dateStamp, double& value,
                         std::string& text, std::int32_t n, std::string* auditUser, DateTime* auditTimeStamp,
                         std::int32_t* status, std::int32_t* forced) {
    RequireConnection();
    DbCommand& c = *seekNext_;
    c.Set(SeekNext::VarId, varId);
    // The range is passed as given, without snapping it to slot boundaries.
    c.Set(SeekNext::RangeStart, rangeStart);
    c.Set(SeekNext::RangeEnd, rangeEnd);
    // Ranks below 1 are sent as 1: 0 or -3 both ask for the first row.
    c.Set(SeekNext::TopNum, n < 1 ? 1 : n);
    c.Execute();
    if (c.Get(SeekNext::FoundVarId).isNull()) {
        noMatch_ = true;
        return;
    }
    noMatch_ = false;
    value = AsDouble(c.Get(SeekNext::Value));
    dateStamp = AsDate(c.Get(SeekNext::DateStamp));
    text = AsTrimmedText(c.Get(SeekNext::Text));
    if (auditUser) *auditUser = AsTrimmedText(c.Get(SeekNext::AuditUser));
    if (auditTimeStamp) *auditTimeStamp = AsDate(c.Get(SeekNext::AuditTime));
    if (status) *status = AsInt(c.Get(SeekNext::Status));
    if (forced) *forced = AsInt(c.Get(SeekNext::Forced));
}

void DataDDInt::DeleteData(DateTime slotStart, std::int32_t varId) {
    RequireConnection();
    DbCommand& c = *delete_;
    c.Set(Delete::SlotStart, slotStart);
    c.Set(Delete::VarId, varId);
    c.Set(Delete::AuditUser, AuditUserName(pw_));
    c.Set(Delete::SlotEnd, SlotEnd(slotStart));
    c.Execute();
}

void DataDDInt::WriteData(DateTime slotStart, DateTime dateStamp, std::int32_t varId, double value,
                          const std::string& text, std::int32_t status) {
    RequireConnection();
    DbCommand& c = *write_;
    // The date stamp and the slot start are separate inputs; the slot bounds come from slotStart,
    // not from dateStamp.
    c.Set(Write::Date, dateStamp);
    c.Set(Write::VarId, varId);
    c.Set(Write::Value, value);
    c.Set(Write::Text, text);
    // Each write records the current audit user.
    c.Set(Write::AuditUser, AuditUserName(pw_));
    c.Set(Write::SlotStart, slotStart);
    c.Set(Write::SlotEnd, SlotEnd(slotStart));
    c.Set(Write::Status, status);
    c.Execute();
}

// Snaps any time to its slot, reads the row and writes it back with only the status changed;
// value, text and date stamp are written as read. Every exception is swallowed, including a
// missing connection or a failed write.
void DataDDInt::SetStatus(DateTime anyTimeInSlot, std::int32_t varId, std::int32_t status) {
    try {
        const DateTime slotStart = GetSlotStartDateTime(anyTimeInSlot);
        DateTime dateStamp;
        double value = 0;
        std::string text, auditUser;
        DateTime auditTime;
        std::int32_t stored = 0, forced = 0;
        SeekData(slotStart, varId, dateStamp, value, text, &auditUser, &auditTime, &stored, &forced);
        // Nothing is written when no row exists or the status already matches, which avoids a
        // needless write and a new audit entry.
        if (!noMatch_ && stored != status) WriteData(slotStart, dateStamp, varId, value, text, status);
    } catch (const std::exception&) {
        // Marking a status is best effort; the value itself stands.
    }
}

// Unlike SetStatus, errors reach the caller here, including the not-connected error.
void DataDDInt::SetForced(DateTime anyTimeInSlot, std::int32_t varId, std::int32_t forced) {
    RequireConnection();
    const DateTime slotStart = GetSlotStartDateTime(anyTimeInSlot);
    DbCommand& c = *setForced_;
    c.Set(SetF::SlotStart, slotStart);
    c.Set(SetF::SlotEnd, SlotEnd(slotStart));
    c.Set(SetF::VarId, varId);
    c.Set(SetF::AuditUser, AuditUserName(pw_));
    c.Set(SetF::Forced, forced);
    c.Execute();
}

// Floors the time to its slot start from the hour and minute alone; seconds play no part.
DateTime DataDDInt::GetSlotStartDateTime(DateTime t) const {
    // Dates are whole seconds here, so a time within half a second of
    // midnight has already been rounded onto the next day.
    const DateTime day = t.date();
    const int h = t.hour();
    const int m = t.minute();
    switch (intervalsPerDay_) {
        case 6:
            // With 6 intervals, 14:47 gives hour 14 / 4 = 3, so 3 * 240 = 720 minutes, 12:00.
            return day.addMinutes((h / 4) * 240);
        case 24:
            return day.addMinutes(h * 60);
        case 48:
            // With 48 intervals, 14:47 gives 14:30 and 14:29 gives 14:00.
            return day.addMinutes(h * 60 + (m >= 30 ? 30 : 0));
        case 96:
            // With 96 intervals, 14:47 gives 47 / 15 = 3, so 14:45.
            return day.addMinutes(h * 60 + (m / 15) * 15);
        case 288:
            return day.addMinutes(h * 60 + (m / 5) * 5);
        case 1440:
            return day.addMinutes(h * 60 + m);
        default:
            // A count without a case here maps every time to midnight of its day, whatever
            // minutesPerInterval_ is.
            return day;
    }
}
