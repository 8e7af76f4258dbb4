/*
 * Builds variable records from each facility's Vardesc table. ReadKorvanVelm walks the gatherer's
 * facilities, opening one connection per facility and handing it to ExpandVaridToRecord for each
 * variable. ExpandVaridToRecord stores each record under the key DbKey builds, and GetVarRecord
 * looks records up with that same key. Changing DbKey therefore changes both storing and lookup.
 */
#include "targetdb/CommonTypeVarVelm.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "platform/DbConnection.h"
#include "targetdb/CommonVarGatherer.h"

namespace {
// The key is the upper-cased facility id, a tilde and the decimal id, so "plant1" with 42 gives
// "PLANT1~42", and lookups ignore the facility id's case.
std::string DbKey(const std::string& facilID, std::int32_t varId) {
    return TextForms::Upper(facilID) + "~" + std::to_string(varId);
}

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4. A non-numeric value, null included, throws,
// and a rounded value outside the 32-bit signed range throws an overflow error.
std::int32_t WholeOf(const LooseValue& v) {
    if (!v.isNumeric()) throw ZepError(ZepErrors::InvalidUseOfNull, "Invalid use of Null");
    const double d = TextForms::RoundHalfEven(*v.toDouble());
    if (d < -2147483648.0 || d > 2147483647.0) throw ZepError(ZepErrors::Overflow, "Overflow");
    return static_cast<std::int32_t>(d);
}
}  // namespace

bool CommonTypeVarVelm::ReadKorvanVelm(CommonVarGatherer& g) {
    try {
        Reset(g.TotalVariable());
        g.MoveFirst();
        while (!g.EOF_Facility()) {
            const std::string f = g.Current_Facility();
            VelmOpenFailure why;
            std::string error;
            auto cnn = OpenVelmConnection(pw_, g.connectionFactory(), f, why, error);
            // A failure of the connection manager itself is shown in a message box, but the walk
            // goes on; the facility adds records only if a connection still came back.
            if (why == VelmOpenFailure::Manager) {
                pw_.gMsgBoxHandler.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
            }
            if (cnn) {
                while (!g.EOF_Variable()) {
                    ExpandVaridToRecord(f, g.Current_Variable(), *cnn);
                    g.MoveNext_Variable();
                }
                // Each facility's connection is closed before the next facility's is opened.
                cnn->Close();
            }
            g.MoveNext_Facility();
        }
        // Any exception ends the walk with false; records added before it stay in the store.
        return true;
    } catch (...) {
        return false;
    }
}

CommonTypeVarRecPtr CommonTypeVarVelm::GetVarRecord(const std::string& facilID, std::int32_t varId) const {
    return Find(DbKey(facilID, varId));
}

void CommonTypeVarVelm::ExpandVaridToRecord(const std::string& facilID, std::int32_t varId, DbConnection& cnn) {
    const std::string key = DbKey(facilID, varId);
    // A variable already loaded, for example listed twice, is not queried again, and the first
    // record stays.
    if (Has(key)) return;
    try {
        const DbRows rows = cnn.Query(
            "select varid,varnum,name,vartype,units,decplaces,description,scadatag,statistic,scalefactor,"
            "SOURCE_CNN_APPROVAL,DEADBAND,FILTERTAG,FILTEROP,FILTERVAL,HIGHRANGE,INTERFACETYPE,LOWRANGE,STARTTIME,"
            "STOPTIME from vardesc where varid=" +
            std::to_string(varId));
        // An id with no Vardesc row adds no record and logs nothing.
        if (rows.empty()) return;
        const std::vector<LooseValue>& r = rows.rows.front();
        if (r.size() < 20) throw ZepError(ZepErrors::SubscriptOutOfRange, "Subscript out of range");
        auto rec = std::make_shared<CommonTypeVarRec>();
        rec->VarType(r[3].isNull() ? std::string() : std::string(TextForms::Trim(r[3].toText())));
        rec->id(varId);
        const std::string approval = r[10].isNull() ? std::string() : r[10].toText();
        // Approval is converted only when its text is numeric; null or other text gives 0.
        rec->DataApproval(TextForms::IsNumeric(approval) ? WholeOf(r[10]) : 0);
        rec->DeadBand(r[11]);
        rec->DecPlaces(r[5]);
        rec->Desc(r[6]);
        rec->facilID(facilID);
        rec->FilterOperand(r[13]);
        rec->FilterTag(r[12]);
        rec->FilterValue(r[14]);
        rec->HighRangeFilter(r[15]);
        rec->InterfaceType(r[16]);
        rec->LowRangeFilter(r[17]);
        rec->Name(r[2]);
        rec->Number(WholeOf(r[1]));
        rec->ScadaFactor(r[9]);
        rec->ScadaStat(r[8]);
        rec->ScadaTag(r[7]);
        rec->StartTime(r[18]);
        rec->StopTime(r[19]);
        rec->Units(r[4]);
        // The record is added only after every field was set, so a failure partway leaves no
        // partial record.
        Add(key, std::move(rec));
    } catch (const ZepError& e) {
        // Only ZepError is caught and logged here. Any other exception reaches ReadKorvanVelm,
        // which then stops the walk and returns false.
        LogActivity(pw_,
                    "Error in Sub ExpandVaridToRecord(VarId = " + std::to_string(varId) + "): Error " +
                        std::to_string(e.number()) + "  " + e.description(),
                    0);
    }
}
