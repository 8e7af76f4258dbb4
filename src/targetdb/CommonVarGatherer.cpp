/*
 * Builds the collector's variable list and reads the collector's own settings from the Velm root
 * database. ReadKorvanVelm lists facilities from the Facility table and opens each facility's
 * database through OpenVelmConnection. For each reachable facility it adds the ids of the enabled
 * variables linked to the interface, while refilling the facility-name map and the
 * skipped-facility list. ReadAboutCollector reads the collector's y5_server row. It then calls
 * ReadCollectorTimeZoneOffset, which also records the machine's own offset.
 */
#include "targetdb/CommonVarGatherer.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/TimeZone.h"

namespace {
// Null and empty values both read as empty text.
std::string TextOf(const LooseValue& v) { return v.isNull() || v.isEmpty() ? std::string() : v.toText(); }

// Rounds half to even, so 4.5 gives 4. A non-numeric value, null included, throws.
std::int32_t WholeOf(const LooseValue& v) {
    if (!v.isNumeric()) throw ZepError(ZepErrors::InvalidUseOfNull, "Invalid use of Null");
    return static_cast<std::int32_t>(TextForms::RoundHalfEven(*v.toDouble()));
}
}  // namespace

CommonVarGatherer::CommonVarGatherer(ProcessWide& pw, DbConnectionFactory factory)
    : VarGathererBase(pw.clock.Now()), pw_(pw), factory_(DefaultConnectionFactory(std::move(factory))) {}

// Items are stored as decimal text; text that does not parse gives 0.
std::int32_t CommonVarGatherer::Current_Variable() const {
    const auto n = TextForms::ParseNumber(CurrentVariableItem());
    return n ? static_cast<std::int32_t>(*n) : 0;
}

bool CommonVarGatherer::ReadKorvanVelm(std::int32_t interfaceId, DbConnection& root) {
    try {
        // Both lists are cleared first, so a second call keeps nothing from an earlier one.
        FacilID2FacilNameHash = HashTable<std::string>();
        FacilitiesNotGathered.clear();
        // The limit is upper-cased and compared with upper(filename), so the setting's case does
        // not matter.
        const std::string limit = TextForms::Upper(pw_.gConfiguration.item(Key::LimitFacility));
        DbRows rows;
        if (!limit.empty()) {
            pw_.gLog.WriteLog("Limiting gathering variables to facility: " + limit, 1);
            // The name comes from the configuration: bound, never spliced in.
            rows = root.Query(
                "Select upper(filename),name from Facility where upper(filename) = ? order by upper(filename)",
                {DbValue(limit)});
        } else {
            rows = root.Query("Select upper(filename),name from Facility order by upper(filename)");
        }
        for (const auto& row : rows.rows) {
            // Names are trimmed and upper-cased, matching the upper-cased facility ids used as
            // keys elsewhere.
            const std::string f = TextForms::Upper(std::string(TextForms::Trim(TextOf(row.at(0)))));
            // A row without a file name names no facility database.
            if (f.empty()) continue;
            // The name is recorded after gathering, even when the facility was skipped or had no
            // variables.
            GatherFacilityVariables(f, TextOf(row.at(1)), interfaceId);
            FacilID2FacilNameHash.setItem(f, TextOf(row.at(1)));
        }
        // Set only when the whole listing succeeded; on an exception the lists may be partly
        // filled and false is returned.
        CollectorID = interfaceId;
        return true;
    } catch (...) {
        return false;
    }
}

void CommonVarGatherer::GatherFacilityVariables(const std::string& facility, const std::string& name,
                                                std::int32_t interfaceId) {
    VelmOpenFailure why;
    std::string error;
    auto cnn = OpenVelmConnection(pw_, factory_, facility, why, error);
    // A manager failure shows a message but, unlike an unreachable database, does not add the
    // facility to FacilitiesNotGathered.
    if (why == VelmOpenFailure::Manager) {
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
        return;
    }
    if (!cnn) {
        // Its variables, if it has any, cannot be imported: the run counts it as skipped.
        FacilitiesNotGathered.emplace_back(facility, error);
        LogActivity(
            pw_,
            "Facility '" + name + "' (" + facility + ") is skipped: its database could not be reached (" + error + ").",
            0);
        return;
    }
    try {
        // Takes only variables with this interface id and Y5_Enabled = -1, in ascending id order;
        // the id reaches the SQL as decimal digits.
        const DbRows rows =
            cnn->Query("Select Varid from Vardesc where Y5_Interface_ID = " + std::to_string(interfaceId) +
                       " and Y5_Enabled = -1 order by varid");
        // A non-numeric varid throws partway: ids already added stay and the rest of the facility
        // is skipped.
        for (const auto& row : rows.rows) ADHOCAddVariable(facility, WholeOf(row.at(0)));
    } catch (...) {
        // a facility without the columns contributes nothing either
    }
    // Reached whether the query succeeded or failed, so the connection is closed either way.
    cnn->Close();
}

bool CommonVarGatherer::ReadAboutCollector(std::int32_t interfaceId, DbConnection& root) {
    try {
        const DbRows rows = root.Query(
            "Select audituser, audittimestamp, name,description,enabled,override_audituser,collector_dateadjust, "
            "collector_zeptimezoneid from y5_server where interface_id=" +
            std::to_string(interfaceId));
        // No row for the interface id gives false and leaves the collector fields untouched.
        if (rows.empty()) return false;
        const auto& r = rows.rows.front();
        // Fields are set in turn; if a later column throws, those already set keep their new
        // values and false is returned.
        CollectorName = std::string(TextForms::Trim(TextOf(r.at(2))));
        CollectorDescription = std::string(TextForms::Trim(TextOf(r.at(3))));
        // Any nonzero numeric value means enabled; a null throws and fails the whole read.
        CollectorEnabled = WholeOf(r.at(4)) != 0;
        CollectorWriteAsUser = std::string(TextForms::Trim(TextOf(r.at(5))));
        CollectorChangedAuditUSer = std::string(TextForms::Trim(TextOf(r.at(0))));
        // A null or unparseable audit timestamp leaves a default DateTime.
        const auto stamp = r.at(1).isNull() ? std::nullopt : TextForms::ParseDate(TextOf(r.at(1)));
        CollectorChangedTimeStamp = stamp ? *stamp : DateTime();
        CollectorID = interfaceId;
        // The zone id must be numeric, so a null zone fails the read; the offset is then read on
        // the same root connection.
        CollectorTimeZoneID = WholeOf(r.at(7));
        CollectorTimeZoneOffset = ReadCollectorTimeZoneOffset(CollectorTimeZoneID, root);
        // A non-numeric date adjustment counts as 0.
        CollectorDateAdjust = r.at(6).isNumeric() ? *r.at(6).toDouble() : 0;
        return true;
    } catch (...) {
        return false;
    }
}

double CommonVarGatherer::ReadCollectorTimeZoneOffset(std::int32_t zoneId, DbConnection& root) {
    try {
        const DateTime now = pw_.clock.Now();
        // Set before the query, so the machine's offset is updated even when the zone lookup
        // fails.
        InterfaceTimezoneOffset = LocalTimeZoneOffset(pw_.timeZone);
        const DbRows rows = root.Query(
            "select bias_standard, bias_daylight , start_standard, start_daylight from zeptimezone_bias where "
            "zeptimezoneid = " +
            std::to_string(zoneId) + " and yearid=" + std::to_string(now.year()));
        if (rows.empty()) return 0;
        const auto& r = rows.rows.front();
        const std::string daylightStart = TextOf(r.at(3));
        // With no daylight start the standard bias is used, negated: a bias of 300 gives -300.
        if (daylightStart.empty()) return -WholeOf(r.at(0));
        const auto dls = TextForms::ParseDate(daylightStart);
        const auto sts = TextForms::ParseDate(TextOf(r.at(2)));
        // Daylight bias is used only from daylight start up to but not including standard start:
        // with daylight bias 240 inside that span the result is -240. If either date fails to
        // parse, the standard bias is used.
        if (dls && sts && now >= *dls && now < *sts) return -WholeOf(r.at(1));
        return -WholeOf(r.at(0));
    } catch (...) {
        // Any failure, including a non-numeric bias, gives an offset of 0.
        return 0;
    }
}

std::int32_t CommonVarGatherer::LocalTimeZoneOffset(const ITimeZone& zone) {
    const TimeZoneFacts tz = zone.Facts();
    // The bias is negated, and when daylight time is in force and a daylight start month is set,
    // the daylight bias is subtracted too: bias 300 with daylight bias -60 gives -300 + 60 = -240.
    std::int32_t offset = -tz.bias;
    if (tz.daylightInForce && tz.daylightStartMonth != 0) offset -= tz.daylightBias;
    return offset;
}
