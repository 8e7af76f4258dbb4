/*
 * Shared helpers that report activity, round numbers, name the audit user and save the
 * configuration, all through the process-wide state. LogActivity hands its line to the thread's
 * deferral when one is set, and otherwise gives it out itself. SaveConfiguration reports a
 * finished save through LogActivity.
 */
#include "foundation/CommonGlobals.h"

#include "base/TextForms.h"
#include "foundation/ConfigProtection.h"
#include "foundation/LineDeferral.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"

// The list and the log use the same level, so the list shows the line from the same verbosity the
// log keeps it at.
void LogActivity(ProcessWide& pw, const std::string& text, int level) { LogActivity(pw, text, level, level); }

void LogActivity(ProcessWide& pw, const std::string& text, int level, int listLevel) {
    // With a deferral, the line goes out later in its turn, so neither the sink nor the log sees
    // it now.
    if (ILineDeferral* deferral = ThreadLineDeferral()) {
        deferral->DeferActivity(pw, text, level, listLevel);
        return;
    }
    // In service mode, or with no sink, the list gets nothing; the log gets every line, and its
    // own level decides what it keeps.
    if (!pw.gNTServiceMode && pw.activitySink && pw.gLog.Verbosity() >= listLevel) {
        pw.activitySink->AddActivity(text, listLevel);
    }
    pw.gLog.WriteLog(text, level);
}

// When RoundDecimalHalfAway gives no value, the input comes back unchanged.
double RoundTo(double value, int digits) { return TextForms::RoundDecimalHalfAway(value, digits).value_or(value); }

std::string AuditUserName(const ProcessWide& pw) {
    // Until an import has detected a user, this is "VIA_" plus the designation.
    return pw.gLastAuditUser.empty() ? std::string("VIA_") + ProgramIdentity::Designation : pw.gLastAuditUser;
}

bool SaveConfiguration(ProcessWide& pw, std::string* why) {
    ZEPConfiguration& config = pw.gConfiguration;
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!config.ChangeWasMade()) return fail("nothing was changed");
    // Encryption follows the flag on every save, so a changed flag takes effect at this save.
    config.EncryptData(SettingsReader(config).Flag(Key::EncryptProtectConfig));
    if (ConfigProtection::IsOn(config)) {
        // Without anyone to ask, the save goes ahead and leaves a level-0 note in the log.
        if (pw.gNTServiceMode || !pw.passwordAsker) {
            // Nobody can answer the password question here; the save must not wait for one.
            pw.gLog.WriteLog(
                "The protected configuration was saved unattended, without asking for the "
                "configuration password.",
                0);
        } else if (!pw.passwordAsker->AskForConfigPassword(config.item(ConfigProtection::kPasswordKey))) {
            return fail("the configuration password was not given");
        }
    }
    // The configuration's own error text becomes the reason.
    if (!config.SaveConfig()) return fail(config.SaveError());
    LogActivity(pw, "Configuration saved to " + config.path(), 0);
    return true;
}
