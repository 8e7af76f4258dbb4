/*
 * Helpers shared across the program: activity reporting, SQL date literals, rounding, the audit
 * user name and saving the configuration.
 */
#include "startup/CommonGlobals.h"

#include "foundation/TextForms.h"
#include "startup/ProcessWide.h"
#include "startup/ProgramIdentity.h"

void LogActivity(ProcessWide& pw, const std::string& text, int level) {
    // The activity list is skipped in service mode, without a sink, or below the verbosity, but
    // the log call is made in every case.
    if (!pw.gNTServiceMode && pw.activitySink && pw.gLog.Verbosity() >= level) {
        pw.activitySink->AddActivity(text, level);
    }
    pw.gLog.WriteLog(text, level);
}

// Type 1 gets a TO_DATE call, type 2 a quoted ISO text, and any other type an empty string.
std::string SqlDateLiteral(int dbType, DateTime date) {
    if (dbType == 1) return "TO_DATE('" + TextForms::OracleDateTime(date) + "','dd-Mon-yyyy HH:MI:SS AM')";
    if (dbType == 2) return "'" + TextForms::IsoDateTime(date) + "'";
    return {};
}

// When the rounding gives nothing, the value comes back unrounded.
double RoundTo(double value, int digits) { return TextForms::RoundDecimalHalfAway(value, digits).value_or(value); }

std::string AuditUserName(const ProcessWide& pw) {
    // With no audit user recorded, the name is VIA_ followed by the program's designation.
    return pw.gLastAuditUser.empty() ? std::string("VIA_") + ProgramIdentity::Designation : pw.gLastAuditUser;
}

bool SaveConfiguration(ProcessWide& pw) {
    ZEPConfiguration& config = pw.gConfiguration;
    if (!config.ChangeWasMade()) return false;
    config.EncryptData(TextForms::Upper(config.item("OPTIONS\\ENCRYPT_PROTECT_CONFIG")) == "YES");
    if (config.item("OPTIONS\\PASSWORD_PROTECT_CONFIG") == "YES") {
        if (pw.gNTServiceMode || !pw.passwordAsker) {
            // Nobody can answer the password question here; the save must not wait for one.
            pw.gLog.WriteLog("The protected configuration was saved unattended, without asking for the "
                             "configuration password.",
                             0);
        } else if (!pw.passwordAsker->AskForConfigPassword(config.item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"))) {
            // A refused password ends the save with false before anything is written.
            return false;
        }
    }
    if (!config.SaveConfig()) return false;
    LogActivity(pw, "Configuration saved to " + config.path(), 0);
    return true;
}
