/*
 * Reads and writes one facility's y5_server_run row on a connection the caller supplies and keeps
 * open. SetLastRunDate changes only LASTRUN, inserting a row when none matches. ReadLastRunInfo
 * copies the first matching row's eight columns into the members that the getters return. Both
 * take the interface id from the argument when one is given, else from InterfaceID, and answer
 * false for id 0 or on any exception.
 */
#include "targetdb/CommonLastRunReadWrite.h"

#include "base/TextForms.h"
#include "platform/DbConnection.h"

namespace {
// Null and empty values both become an empty string without toText being called on them.
std::string TextOf(const LooseValue& v) { return v.isNull() || v.isEmpty() ? std::string() : v.toText(); }

// A date that is null, empty or cannot be parsed becomes a default DateTime.
DateTime DateOf(const LooseValue& v) {
    const auto d = TextForms::ParseDate(TextOf(v));
    return d ? *d : DateTime();
}
}  // namespace

bool CommonLastRunReadWrite::SetLastRunDate(const std::string& facility, DateTime lastRun, DbConnection& root,
                                            std::optional<std::int32_t> interfaceId) {
    const std::int32_t id = interfaceId.value_or(InterfaceID);
    if (id == 0) return false;
    try {
        // The id and the facility are bound, never spliced into the statement.
        const DbRows found = root.Query("Select INTERFACE_ID from y5_server_run where interface_id = ? and filename=?",
                                        {DbValue(id), DbValue(facility)});
        if (found.empty()) {
            // With no row, the insert fills only LASTRUN and the two key columns; the audit
            // columns are left to the table.
            root.Execute("Insert into y5_server_run (LASTRUN, interface_id, FileName) values (?,?,?)",
                         {DbValue(lastRun), DbValue(id), DbValue(facility)});
        } else {
            root.Execute("Update y5_server_run set LASTRUN=? where interface_id=? and FileName=?",
                         {DbValue(lastRun), DbValue(id), DbValue(facility)});
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool CommonLastRunReadWrite::ReadLastRunInfo(const std::string& facility, DbConnection& root, DateTime& lastRun,
                                             std::optional<std::int32_t> interfaceId) {
    const std::int32_t id = interfaceId.value_or(InterfaceID);
    if (id == 0) return false;
    try {
        const DbRows rows = root.Query(
            "Select AUDITUSER, FILENAME, LASTRUN, WORKSTATION, NETUSER, IP, LOCALPATH, AUDITTIMESTAMP from "
            "y5_server_run where interface_id = ? and filename=?",
            {DbValue(id), DbValue(facility)});
        if (rows.empty()) return false;
        // Only the first row counts. The indexes follow the select list, so LASTRUN is column 2
        // and AUDITTIMESTAMP is column 7.
        const auto& r = rows.rows.front();
        lastRun_ = DateOf(r.at(2));
        lastRun = lastRun_;
        auditTimeStamp_ = DateOf(r.at(7));
        auditUser_ = TextOf(r.at(0));
        facilityId_ = TextOf(r.at(1));
        workStation_ = TextOf(r.at(3));
        netUser_ = TextOf(r.at(4));
        ip_ = TextOf(r.at(5));
        localPath_ = TextOf(r.at(6));
        return true;
    } catch (...) {
        return false;
    }
}
