/*
 * Moves an import's dates between the database and a CommonLastRun. ReadKorvanVelm fills the
 * stored last runs from the root connection the caller passes in. ReadKorvanVelmFacilLockDates
 * opens a separate connection for each facility to read its LockDate setting. PersistLastRunDate
 * opens its own root connection, writes the audit columns with the new last run, and may queue a
 * calculation request on that same connection. The start of that request comes from the
 * CommonLastRun, so it reflects the last runs and lock dates read into it before.
 */
#include "targetdb/CommonLastRunStore.h"

#include <memory>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/NetInfo.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/CommonLastRun.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"

bool CommonLastRunStore::ReadKorvanVelm(CommonLastRun& lastRun, ProcessWide& pw, std::int32_t interfaceId,
                                        DbConnection& root, bool always) {
    try {
        // The reset comes before the mode check, so outside service mode (without `always`) no
        // stored last runs from an earlier read remain.
        lastRun.ResetStoredLastRuns();
        if (!pw.gNTServiceMode && !always) return true;
        const DbRows rows = root.Query("Select Filename,lastrun from y5_server_run where interface_id = " +
                                       std::to_string(interfaceId));
        for (const auto& r : rows.rows) {
            const std::string file = r.at(0).isNull() ? std::string() : r.at(0).toText();
            const std::string text = r.at(1).isNull() ? std::string() : r.at(1).toText();
            pw.gLog.WriteLog("Last Run Date for facility " + file + " was detected to be " + text, 0);
            // A row without a usable date leaves the facility at the default start.
            if (const auto d = TextForms::ParseDate(text)) lastRun.SetStoredLastRun(TextForms::Upper(file), *d);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool CommonLastRunStore::ReadKorvanVelmFacilLockDates(CommonLastRun& lastRun, ProcessWide& pw,
                                                      const std::string& facilities,
                                                      const DbConnectionFactory& factory) {
    // Every facility is read: one that fails is marked (the run skips it and
    // says why) and does not leave the others without their lock dates.
    bool all = true;
    // Empty pieces are skipped: "A~~B~" reads A and B only.
    for (const std::string& f : TextForms::Split(facilities, "~")) {
        if (f.empty()) continue;
        DateTime lock;
        std::string error;
        if (!ReadFacilityLockDate(pw, f, factory, lock, error)) {
            lastRun.SetLockDateUnreadable(f, error);
            pw.gLog.WriteLog("The lock date of facility " + f + " could not be read: " + error, 0);
            all = false;
            continue;
        }
        lastRun.SetLockDate(f, lock);
    }
    return all;
}

bool CommonLastRunStore::ReadFacilityLockDate(ProcessWide& pw, const std::string& facility,
                                              const DbConnectionFactory& factory, DateTime& lockDate,
                                              std::string& error) {
    // With no LockDate row, or a value that is empty or cannot be parsed, the facility's lock date
    // is 1970-01-01.
    lockDate = DateTime::fromParts(1970, 1, 1);
    VelmOpenFailure why;
    auto cnn = OpenVelmConnection(pw, factory, facility, why, error);
    if (!cnn) {
        // OpenVelmConnection may fail without giving a reason, and the caller always needs one to
        // mark the facility.
        if (error.empty()) error = "the connection settings cannot be used";
        return false;
    }
    try {
        // Only the first row's curvalue is used.
        const DbRows rows = cnn->Query("Select curvalue from Settings Where Setting = 'LockDate'");
        if (!rows.empty()) {
            const LooseValue& v = rows.rows.front().at(0);
            if (!v.isNull() && !v.isEmpty()) {
                if (const auto d = TextForms::ParseDate(v.toText())) lockDate = *d;
            }
            cnn->Close();
            LogActivity(pw, "Facility " + facility + " lockdate set to " + TextForms::SystemDateTime(lockDate), 9);
        }
        cnn->Close();
        return true;
    } catch (const ZepError& e) {
        cnn->Close();
        error = e.text();
        return false;
    } catch (const std::exception& e) {
        cnn->Close();
        error = e.what();
        return false;
    }
}

bool CommonLastRunStore::PersistLastRunDate(CommonLastRun& lastRun, ProcessWide& pw, std::int32_t interfaceId,
                                            const std::string& facility, DateTime newLastRun,
                                            const DbConnectionFactory& factory, std::string* error) {
    ZEPLoggerTXT& log = pw.gLog;
    std::unique_ptr<DbConnection> cnn;
    try {
        log.WriteLog("PersistLastRunDate: About to Setup connection", 9);
        // The manager supplies the root connection settings. If they cannot be set up, nothing is
        // opened and the caller gets a reason.
        ConnectionManager manager(pw);
        if (!InitConnectionManager(pw, manager)) {
            if (error) *error = "the Korvan Velm connection settings cannot be used";
            return false;
        }
        log.WriteLog("PersistLastRunDate: About to get NetInfo", 9);
        NetInfo net;
        net.GetNetInfo();
        log.WriteLog("NetInfo Complete: IP=" + net.IPAddrs(), 9);
        // The connection is made from the given factory through DefaultConnectionFactory and
        // configured for ZEPROOT before it is opened.
        cnn = DefaultConnectionFactory(factory)();
        manager.ConfigCnn4ZEPROOT(*cnn);
        cnn->Open();
        log.WriteLog("ZEPROOT Connection Opened", 9);
        const std::string id = std::to_string(interfaceId);
        log.WriteLog(
            "SQL Select AUDITUSER,AUDITTIMESTAMP,interface_id,FileName,LASTRUN,WorkStation,NetUser,IP,LOCALPATH "
            "from y5_server_run where interface_id = " +
                id + " and filename='" + facility + "'",
            9);
        // The facility name is bound, never spliced into the statement.
        const DbRows found =
            cnn->Query("Select interface_id from y5_server_run where interface_id = " + id + " and filename=?",
                       {DbValue(facility)});
        // One value list serves both statements. The first seven values fill the insert columns
        // and the update's SET list in the same order, and the last two (interface_id, FileName)
        // are the insert's key columns and the update's WHERE. Reordering either statement without
        // this list puts values into the wrong columns.
        const std::vector<DbValue> values{DbValue(AuditUserName(pw)), DbValue(pw.clock.Now()), DbValue(newLastRun),
                                          DbValue(net.WorkStation()), DbValue(net.NetUser()),  DbValue(net.IPAddrs()),
                                          DbValue(pw.programFolder),  DbValue(interfaceId),    DbValue(facility)};
        if (found.empty()) {
            log.WriteLog("Record not found, adding", 9);
            cnn->Execute(
                "Insert into y5_server_run (AUDITUSER,AUDITTIMESTAMP,LASTRUN,WorkStation,NetUser,IP,LOCALPATH,"
                "interface_id,FileName) values (?,?,?,?,?,?,?,?,?)",
                values);
        } else {
            cnn->Execute(
                "Update y5_server_run set AUDITUSER=?,AUDITTIMESTAMP=?,LASTRUN=?,WorkStation=?,NetUser=?,IP=?,"
                "LOCALPATH=? where interface_id=? and FileName=?",
                values);
        }
        log.WriteLog("Audit Fields set", 9);
        log.WriteLog(
            "InterfaceID,FileName, LastRun set" + id + " " + facility + " " + TextForms::SystemDateTime(newLastRun), 9);
        log.WriteLog("PC Info Set", 9);
        log.WriteLog("Rec Updated", 9);
        log.WriteLog("Updated Last Run Date for facility " + facility + " to " + TextForms::SystemDateTime(newLastRun),
                     0);
        // The request is queued after the row is written and before the connection closes. A
        // request that fails does not change the true result.
        if (SettingsReader(pw.gConfiguration).Flag(Key::SubmitCalcRequest)) {
            SubmitCalcRequest(lastRun, pw, *cnn, facility, newLastRun);
        }
        cnn->Close();
        return true;
    } catch (const ZepError& e) {
        // cnn is still empty when the failure came before it was made, for example from the
        // connection manager or NetInfo.
        if (cnn) cnn->Close();
        log.WriteLog("PersistLastRunDate Error: " + e.text(), 0);
        if (error) *error = e.text();
        return false;
    } catch (const std::exception& e) {
        if (cnn) cnn->Close();
        log.WriteLog(std::string("PersistLastRunDate Error: 51 - ") + e.what(), 0);
        // The reason handed back carries the same prefix as the log line.
        if (error) *error = std::string("51 - ") + e.what();
        return false;
    }
}

// `kept` only picks the closing sentence. For example, with kept true the text ends ". The next
// run stores it before it imports anything."
std::string CommonLastRunStore::NotPersistedText(const std::string& facility, DateTime newLastRun,
                                                 const std::string& error, bool kept) {
    return "WARNING : Unable to persist Last Run Date " + TextForms::SystemDateTime(newLastRun) + " of facility " +
           facility + ": " + error +
           (kept ? ". The next run stores it before it imports anything."
                 : ". The next run imports the same period again.");
}

void CommonLastRunStore::SubmitCalcRequest(CommonLastRun& lastRun, ProcessWide& pw, DbConnection& root,
                                           const std::string& facility, DateTime newLastRun) {
    try {
        // The request starts at midnight of the facility's start date. StartDateShiftMinute is
        // rounded half to even and moves that start: a shift of 90.5 gives 90, so the start is
        // 01:30 of that day. With no shift, or a shift of 0, the start stays at midnight.
        DateTime start = lastRun.StartDate(facility).date();
        const auto shift = SettingsReader(pw.gConfiguration).Number(Key::StartDateShiftMinute);
        if (shift && *shift != 0) start = start.addMinutes(static_cast<std::int64_t>(TextForms::RoundHalfEven(*shift)));
        // A new request has status 0 and an empty vlist, and it covers the range from the shifted
        // start to the new last run.
        root.Execute("insert into CALCQUEUE (status,vlist,datestart,dateend,facility,audituser) values (?,?,?,?,?,?)",
                     {DbValue(std::int32_t{0}), DbValue(std::string()), DbValue(start), DbValue(newLastRun),
                      DbValue(facility), DbValue(AuditUserName(pw))});
        pw.gLog.WriteLog("Submitted Calc Request for facility " + facility + " for dates from " +
                             TextForms::DisplayDate(start) + " to " + TextForms::DisplayDate(newLastRun),
                         0);
    } catch (...) {
        // a request that cannot be queued is not reported
    }
}
