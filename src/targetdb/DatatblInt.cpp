/*
 * Reads and writes the daily table, one row per variable and date, through four stored procedures
 * that Connect prepares on a connection. Each call fills its command's parameters by the positions
 * in the enums below and executes it. SeekDateVarId reads outputs back through the shared
 * conversions and records in noMatch_ whether a row came back. SetStatus reads that flag before
 * deciding to rewrite a row. Dates go to the procedures as given, with no slot bounds.
 */
#include "targetdb/DatatblInt.h"

#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "platform/DbConnection.h"
#include "targetdb/StoredProcedureValues.h"

using namespace StoredProcedureValues;

namespace {
namespace Seek {
// Indexes into the seekddatevarid parameter list in Connect; Forced comes before Status here, the
// reverse of the interval seek.
enum { Date, VarId, Value, Text, FoundVarId, AuditUser, AuditTime, Forced, Status };
}
namespace Delete {
enum { Date, VarId, AuditUser };
}
namespace Write {
enum { Date, VarId, Value, Text, AuditUser, Status };
}
namespace SetF {
enum { Date, VarId, AuditUser, Forced };
}
}  // namespace

DatatblInt::DatatblInt(const ProcessWide& pw) : pw_(pw) {}
DatatblInt::~DatatblInt() = default;

// Nothing is validated here; the old commands are released before new ones are prepared.
void DatatblInt::Connect(DbConnection& connection) {
    seek_.reset();
    delete_.reset();
    write_.reset();
    setForced_.reset();
    connection_ = &connection;
    seek_ = connection.PrepareCall(
        "seekddatevarid",
        {In("datestamp_1", DbType::Date), In("varid_2", DbType::Int), Out("curvalue_3", DbType::Double),
         Out("textvalue_4", DbType::NVarChar, 255), Out("varid_5", DbType::Int), Out("audituser", DbType::VarChar, 50),
         Out("audittimestamp", DbType::Date), Out("forced", DbType::Int), Out("status", DbType::Int)});
    delete_ = connection.PrepareCall(
        "deletedtbl", {In("date", DbType::Date), In("varid", DbType::Int), In("audituser", DbType::VarChar, 50)});
    write_ = connection.PrepareCall("writedtbl", {In("date", DbType::Date), In("varid", DbType::Int),
                                                  In("value", DbType::Double), In("textvalue", DbType::NVarChar, 255),
                                                  In("audituser", DbType::VarChar, 50), In("status", DbType::Int)});
    setForced_ = connection.PrepareCall("SETFORCED", {In("date", DbType::Date), In("varid", DbType::Int),
                                                      In("audituser", DbType::VarChar, 50), In("forced", DbType::Int)});
}

void DatatblInt::RequireConnection() const {
    // write_ is tested as the sign that Connect prepared the writing procedure.
    if (!connection_ || !write_) throw ZepError(DbErrors::ConnectionClosed, "The data table is not connected");
}

void DatatblInt::SeekDateVarId(DateTime date, std::int32_t varId, double& value, std::string& text,
                               std::string* auditUser, DateTime* auditTimeStamp, std::int32_t* forced,
                               std::int32_t* status) {
    RequireConnection();
    // Zeroed before Execute, so `forced` is 0 both when no row is found and when Execute throws.
    if (forced) *forced = 0;
    DbCommand& c = *seek_;
    c.Set(Seek::Date, date);
    c.Set(Seek::VarId, varId);
    c.Execute();
    // The varid_5 output decides whether a row was found.
    if (c.Get(Seek::FoundVarId).isNull()) {
        noMatch_ = true;
        return;
    }
    noMatch_ = false;
    value = AsDouble(c.Get(Seek::Value));
    text = AsTrimmedText(c.Get(Seek::Text));
    if (auditUser) *auditUser = AsTrimmedText(c.Get(Seek::AuditUser));
    if (auditTimeStamp) *auditTimeStamp = AsDate(c.Get(Seek::AuditTime));
    if (forced) *forced = AsInt(c.Get(Seek::Forced));
    if (status) *status = AsInt(c.Get(Seek::Status));
}

void DatatblInt::deletedtbl(DateTime date, std::int32_t varId) {
    RequireConnection();
    DbCommand& c = *delete_;
    c.Set(Delete::Date, date);
    c.Set(Delete::VarId, varId);
    c.Set(Delete::AuditUser, AuditUserName(pw_));
    c.Execute();
}

void DatatblInt::WriteData(DateTime date, std::int32_t varId, double value, const std::string& text,
                           std::int32_t status) {
    RequireConnection();
    DbCommand& c = *write_;
    c.Set(Write::Date, date);
    c.Set(Write::VarId, varId);
    c.Set(Write::Value, value);
    c.Set(Write::Text, text);
    c.Set(Write::AuditUser, AuditUserName(pw_));
    c.Set(Write::Status, status);
    c.Execute();
}

void DatatblInt::SetForced(DateTime date, std::int32_t varId, std::int32_t forced) {
    RequireConnection();
    DbCommand& c = *setForced_;
    c.Set(SetF::Date, date);
    c.Set(SetF::VarId, varId);
    c.Set(SetF::AuditUser, AuditUserName(pw_));
    c.Set(SetF::Forced, forced);
    c.Execute();
}

// Unlike the interval version, there is no try block, so errors reach the caller, and the date is
// not snapped.
void DatatblInt::SetStatus(DateTime date, std::int32_t varId, std::int32_t status) {
    double value = 0;
    std::string text, auditUser;
    DateTime auditTime;
    std::int32_t forced = 0, stored = 0;
    SeekDateVarId(date, varId, value, text, &auditUser, &auditTime, &forced, &stored);
    // The rewrite keeps the value and text as read and records the current audit user.
    if (!noMatch_ && stored != status) WriteData(date, varId, value, text, status);
}
