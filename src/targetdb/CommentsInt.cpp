/*
 * Wraps two stored-procedure calls that Connect prepares once on a connection. WriteData and
 * deletecmts only bind positional parameters and execute those calls, and both refuse to run until
 * Connect has succeeded.
 */
#include "targetdb/CommentsInt.h"

#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "platform/DbConnection.h"
#include "targetdb/StoredProcedureValues.h"

using namespace StoredProcedureValues;

CommentsInt::CommentsInt(const ProcessWide& pw) : pw_(pw) {}
CommentsInt::~CommentsInt() = default;

void CommentsInt::Connect(DbConnection& connection) {
    // The old commands are dropped first. If preparing on the new connection throws, write_ stays
    // null and RequireConnection refuses later calls.
    write_.reset();
    delete_.reset();
    connection_ = &connection;
    // The audit parameter of WRITETBL_C is named with a double t in Velm.
    write_ = connection.PrepareCall(
        "WRITETBL_C", {In("date", DbType::Date), In("varId", DbType::Int), In("comment_in", DbType::NVarChar, 2000),
                       In("audittuser", DbType::VarChar, 50)});
    delete_ = connection.PrepareCall(
        "deletecmts", {In("date", DbType::Date), In("varId", DbType::Int), In("audituser", DbType::VarChar, 50)});
}

void CommentsInt::RequireConnection() const {
    if (!connection_ || !write_) throw ZepError(DbErrors::ConnectionClosed, "The comment table is not connected");
}

void CommentsInt::WriteData(DateTime date, std::int32_t varId, const std::string& comment) {
    RequireConnection();
    write_->Set(0, date);
    write_->Set(1, varId);
    write_->Set(2, comment);
    // Index 3 is the audit user, the fourth parameter declared in Connect, so these positions must
    // follow that list.
    write_->Set(3, AuditUserName(pw_));
    write_->Execute();
}

void CommentsInt::deletecmts(DateTime date, std::int32_t varId) {
    RequireConnection();
    delete_->Set(0, date);
    delete_->Set(1, varId);
    delete_->Set(2, AuditUserName(pw_));
    delete_->Execute();
}

void CommentsInt::Seekcmts(DateTime, std::int32_t, std::string&, std::string&, DateTime&) {}
