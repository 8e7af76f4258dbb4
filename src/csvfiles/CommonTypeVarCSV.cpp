/*
 * Turns the variable strings that a CSV gatherer collected into variable records, one for each
 * facility and string. ReadKorvanVelmCSV walks every facility and each of its variables in the
 * gatherer's order. It hands each string, with its line in the list, to ExpandVaridToRecordCSV,
 * which splits the string on ";" and fills a record under CsvKey. GetVarRecordCSV finds records
 * under that same key. A string that is already held is not built again, so of two equal strings
 * the first one read keeps its record and line number.
 */
#include "csvfiles/CommonTypeVarCSV.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

// Only the facility is upper-cased, so "csvscada" and "CSVSCADA" give the same key, while two
// variable strings that differ only in case stay apart.
std::string CommonTypeVarCSV::CsvKey(const std::string& facilID, const std::string& varData) {
    return TextForms::Upper(facilID) + "~" + varData;
}

bool CommonTypeVarCSV::ReadKorvanVelmCSV(CommonVarGathererCSV& g) {
    // A ZepError from a single string is caught and logged inside ExpandVaridToRecordCSV, so only
    // other exceptions reach this catch and make the whole read false.
    try {
        Reset(g.TotalVariable());
        g.MoveFirst();
        while (!g.EOF_Facility()) {
            while (!g.EOF_Variable()) {
                ExpandVaridToRecordCSV(g.Current_Facility(), g.Current_Variable(), g.LineOf(g.Current_Variable()));
                g.MoveNext_Variable();
            }
            g.MoveNext_Facility();
        }
        return true;
    } catch (...) {
        return false;
    }
}

CommonTypeVarRecPtr CommonTypeVarCSV::GetVarRecordCSV(const std::string& facilID, const std::string& varData) const {
    return Find(CsvKey(facilID, varData));
}

void CommonTypeVarCSV::ExpandVaridToRecordCSV(const std::string& facilID, const std::string& varData, int line) {
    const std::string key = CsvKey(facilID, varData);
    if (Has(key)) return;
    try {
        const std::vector<std::string> f = TextForms::Split(varData, ";");
        // The fields are positional: 0 tag, 1 start time, 2 stop time, 3 interface type, 4
        // statistic, 5 scale factor, 6 decimal places, 7 variable type. Fields past the eighth are
        // ignored.
        if (f.size() < 8) throw ZepError(ZepErrors::SubscriptOutOfRange, "Subscript out of range");
        const auto scale = TextForms::ParseNumber(f[5]);
        const auto decimals = TextForms::ParseNumber(f[6]);
        if (!scale || !decimals) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch");
        // The value is rounded half to even at the next step, so 2.5 becomes 2 and 3.5 becomes 4.
        if (*decimals < -32768.5 || *decimals > 32767.5) throw ZepError(ZepErrors::Overflow, "Overflow");

        auto rec = std::make_shared<CommonTypeVarRec>();
        rec->VarType(f[7]);
        rec->id(0);
        rec->DataApproval(0);
        rec->DeadBand(LooseValue(std::string()));
        rec->DecPlaces(LooseValue(TextForms::RoundHalfEven(*decimals)));
        rec->Desc(LooseValue(std::string()));
        rec->facilID(facilID);
        rec->FilterOperand(LooseValue(std::string()));
        rec->FilterTag(LooseValue(std::string()));
        rec->FilterValue(LooseValue(0.0));
        rec->HighRangeFilter(LooseValue::null());
        rec->InterfaceType(LooseValue(TextForms::Upper(f[3])));
        rec->LowRangeFilter(LooseValue::null());
        // A listed variable has no name or number of its own: its tag and statistic
        // name it in the run's lines, its line in the list numbers it.
        rec->Name(LooseValue(f[0] + " " + f[4]));
        rec->Number(line);
        rec->ScadaFactor(LooseValue(*scale));
        rec->ScadaStat(LooseValue(f[4]));
        rec->ScadaTag(LooseValue(f[0]));
        rec->StartTime(LooseValue(f[1]));
        rec->StopTime(LooseValue(f[2]));
        rec->Units(LooseValue(std::string()));
        Add(key, std::move(rec));
    } catch (const ZepError& e) {
        LogActivity(pw_,
                    "Error in Sub ExpandVaridToRecord(VarId = " + varData + "): Error " + std::to_string(e.number()) +
                        "  " + e.description(),
                    0);
    }
}
