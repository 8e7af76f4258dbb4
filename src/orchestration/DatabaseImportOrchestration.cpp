/*
 * Drives the imports of the variables linked to the configured collector in the target database.
 * ScanCollectorVariables opens a root connection and, outside service mode, may ask for super-user
 * credentials and check the collector's version. It then reads the collector row, its variables
 * and its last runs, closes the connection, and reads facility lock dates through the gatherer's
 * connection factory. ImportAll chains the scan, the date range, and either RunImport (values into
 * the database through CommonImport) or RunImportToCsv. A ZepError thrown inside ImportAll is
 * logged and returned as Failed.
 */
#include "orchestration/DatabaseImportOrchestration.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "cloud/CloudUpload.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/TimeUtils.h"
#include "orchestration/CommonImport.h"
#include "orchestration/CommonImportCSV.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "targetdb/CollectorLookups.h"
#include "targetdb/CollectorZoneName.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"

namespace {
std::int32_t InterfaceId(const ProcessWide& pw) {
    // Missing or unparsable text gives 0. A parsed value is rounded with TextForms::RoundHalfEven
    // before it is narrowed to 32 bits.
    const auto n = TextForms::ParseNumber(pw.gConfiguration.item(Key::Y5ServerInterfaceId));
    return n ? static_cast<std::int32_t>(TextForms::RoundHalfEven(*n)) : 0;
}

// Writes activity-log entries at level 0, the level the scan uses for its main messages.
void Report(ProcessWide& pw, const std::string& text) { LogActivity(pw, text, 0); }
}  // namespace

std::unique_ptr<DbConnection> OpenRootConnection(ProcessWide& pw) {
    ConnectionManager manager(pw);
    // The manager must be initialized before it can configure the connection. If initialization
    // fails, a message is shown and null is returned.
    if (!InitConnectionManager(pw, manager)) {
        pw.gMsgBoxHandler.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
        return nullptr;
    }
    // The connection comes from a default factory with no settings, and ConfigCnn4ZEPROOT then
    // fills it in. A ZepError from configuring becomes the error text instead of propagating.
    auto cnn = DefaultConnectionFactory({})();
    std::string error;
    try {
        manager.ConfigCnn4ZEPROOT(*cnn);
    } catch (const ZepError& e) {
        error = e.text();
    }
    // The open is tried only when configuring succeeded. Both kinds of failure end in the same
    // message, which carries the error text.
    if (error.empty() && OpenConnection(pw, *cnn, error, false, pw.connectProgress)) return cnn;
    pw.gMsgBoxHandler.ZepMsgBox("Error :\r\n" + error, MsgBox::Exclamation,
                                std::string("Failed to connect to Korvan Velm"));
    return nullptr;
}

bool TestVelmConnection(ProcessWide& pw) {
    auto cnn = OpenRootConnection(pw);
    if (!cnn) return false;
    // The connection is closed at once because only the success of the open matters here.
    cnn->Close();
    return true;
}

void CheckCollectorVersion(ProcessWide& pw, const std::string& luVersion) {
    const std::string running = ProgramIdentity::VersionText;
    // There is no warning when the collector row has no version text or when it matches the
    // running version exactly. The comparison is plain string equality, so "1.2" and "1.2.0" count
    // as different.
    if (luVersion.empty() || luVersion == running) return;
    const std::string m = "The collector that you selected links to a different version (" + luVersion +
                          ")  of the interface than the inteface that is current running (" + running + ")";
    Report(pw, "Warning : " + m);
    pw.gMsgBoxHandler.ZepMsgBox("Warning :\r\n" + m +
                                    "\r\nYou need to update your y5_server_lu file or link the collector to the "
                                    "correct version in Korvan Velm client.",
                                16432, std::string("Version Validation Failed"), pw.helpFile, 12230L);
}

void ValidateCollectorVersion(ProcessWide& pw) {
    auto cnn = OpenRootConnection(pw);
    if (!cnn) return;
    // Any exception while reading the version is swallowed, and the connection is still closed
    // below.
    try {
        const std::int32_t id = InterfaceId(pw);
        // An id of 0 skips the check. An absent version text skips the warning as well.
        if (id != 0) {
            if (const auto luVersion = ReadCollectorLuVersion(*cnn, id)) CheckCollectorVersion(pw, *luVersion);
        }
    } catch (...) {
        // the version check is advice only
    }
    cnn->Close();
}

std::unique_ptr<CommonVarGatherer> ScanCollectorVariables(ProcessWide& pw, const ImportRequest& request) {
    pw.gLog.LSM_Run();
    auto cnn = OpenRootConnection(pw);
    if (!cnn) return nullptr;
    // The credential prompt and the version check happen only outside service mode.
    if (!pw.gNTServiceMode) {
        if (SettingsReader(pw.gConfiguration).Flag(Key::PasswordProtectInteractiveImport)) {
            Report(pw, "Waiting for user to provide Korvan Velm Super User credentials ...");
            // Without a login callback, no user is given, and the import stops the same way as a
            // refused login.
            const std::optional<std::string> user =
                request.superUserLogin ? request.superUserLogin(*cnn) : std::optional<std::string>();
            if (!user) {
                Report(pw, "Import cancelled by user.");
                // The window's login answered Cancel; a batch login's refusal is a failure.
                if (request.dialogs && request.summary) request.summary->cancelled = true;
                cnn->Close();
                return nullptr;
            }
            Report(pw, "Korvan Velm user '" + TextForms::Upper(*user) + "' credentials were provided.");
        }
        // ValidateCollectorVersion opens its own root connection while cnn is still open.
        ValidateCollectorVersion(pw);
    }
    auto g = std::make_unique<CommonVarGatherer>(pw);
    // The configured text is kept for the message because the parsed id is 0 for text that does
    // not parse.
    const std::string configuredId = pw.gConfiguration.item(Key::Y5ServerInterfaceId);
    const std::int32_t id = InterfaceId(pw);
    if (!g->ReadAboutCollector(id, *cnn)) {
        cnn->Close();
        // A failed read that still set CollectorID gets the invalid-information message. A read
        // that left it at 0 is reported as a missing or deleted collector.
        if (g->CollectorID != 0) {
            Report(pw, "Cannot import without valid collector information.");
            pw.gMsgBoxHandler.ZepMsgBox("Cannot import without valid collector information.", MsgBox::OkOnly);
        } else {
            const std::string t = "Collector (id=" + configuredId +
                                  ") does not exist or has been deleted. Use 'Configuration \\ Collector "
                                  "Configuration' to select a collector.";
            Report(pw, t);
            Report(pw, "Unable to import at this time");
            pw.gMsgBoxHandler.ZepMsgBox(t, MsgBox::OkOnly);
        }
        return nullptr;
    }
    // A disabled collector stops the import, and the message names who disabled it and when, as
    // read from the collector row.
    if (!g->CollectorEnabled) {
        cnn->Close();
        const std::string t = "Collector '" + g->CollectorName + "' was marked as DISABLED by Korvan Velm user '" +
                              g->CollectorChangedAuditUSer + "' on '" +
                              TextForms::SystemDateTime(g->CollectorChangedTimeStamp) + "'";
        Report(pw, t);
        Report(pw, "Unable to import at this time");
        pw.gMsgBoxHandler.ZepMsgBox(t, MsgBox::OkOnly);
        return nullptr;
    }
    Report(pw, "Scanning all facilities for variables that are linked to Collector '" + g->CollectorName + "' ...");
    if (!g->ReadKorvanVelm(g->CollectorID, *cnn)) {
        cnn->Close();
        pw.gMsgBoxHandler.ZepMsgBox("Failed to read Korvan Velm for list of variables to import into.",
                                    MsgBox::Exclamation);
        return nullptr;
    }
    // If the last-run read fails, only a warning is logged and the scan continues. The request's
    // unattendedRange is passed on to that read.
    if (!CommonLastRunStore::ReadKorvanVelm(*g->LookupLastRun, pw, g->CollectorID, *cnn, request.unattendedRange)) {
        Report(pw, "WARNING : Unable to read Last Run Settings from Korvan Velm");
    }
    // The root connection is closed before the listing. The lock-date read later uses the
    // gatherer's connection factory, not cnn.
    cnn->Close();
    Report(pw, "Found " + std::to_string(g->TotalVariable()) + " variable(s) in " + std::to_string(g->TotalFacility()) +
                   " facility(s) that are linked to Collector '" + g->CollectorName + "'");
    // Builds a "~"-joined facility list, for example "A~B~C", which the lock-date read takes as
    // one string. Each variable is also logged at level 1.
    std::string facilities;
    g->MoveFirst();
    while (!g->EOF_Facility()) {
        const std::string f = g->Current_Facility();
        facilities += (facilities.empty() ? "" : "~") + f;
        while (!g->EOF_Variable()) {
            LogActivity(pw, "Found Variable Detail : " + f + "~" + std::to_string(g->Current_Variable()), 1);
            g->MoveNext_Variable();
        }
        g->MoveNext_Facility();
    }
    // If the lock dates cannot be read, a message is shown, but the gatherer is still returned and
    // the import can proceed.
    if (!CommonLastRunStore::ReadKorvanVelmFacilLockDates(*g->LookupLastRun, pw, facilities, g->connectionFactory())) {
        pw.gMsgBoxHandler.ZepMsgBox("Failed to read Lock Dates for Korvan Velm facilites.", MsgBox::Exclamation);
    }
    return g;
}

namespace {
std::function<std::string()> ZoneNameOf(ProcessWide& pw, const CommonVarGatherer& g) {
    // The lambda captures pw and g by reference, so it must not be called after either one is
    // gone. It is called only when a UTC range question is built.
    return [&pw, &g] { return CollectorZoneName(pw, g.CollectorTimeZoneID, g.connectionFactory()); };
}
}  // namespace

bool SelectDateRange(ProcessWide& pw, CommonVarGatherer& g, const ImportRequest& r) {
    // The "now" passed to the range choice is the current time converted to UTC, unlike the CSV
    // path, which passes local time.
    return SelectDateRangeFor(pw, g, r, TimeUtils(pw.timeZone, pw.clock).ToUTC(), ZoneNameOf(pw, g));
}

bool SelectDateRangeUtc(ProcessWide& pw, CommonVarGatherer& g, const ImportRequest& r) {
    return SelectDateRangeUtcFor(pw, g, r, TimeUtils(pw.timeZone, pw.clock).ToUTC(), ZoneNameOf(pw, g));
}

ImportOutcome RunImport(ProcessWide& pw, CommonVarGatherer& g, const ImportRequest& r) {
    return ReportImportRun(pw, "Import started.", r, [&](ImportRunSummary& summary) {
        // The flag is read before SourceForRun takes the source. A null source makes the run count
        // as failed.
        const bool dontOverwrite = CommonImport::ReadDontOverwrite(pw);
        auto source = SourceForRun(pw);
        if (!source) return false;
        CommonImport run(pw, std::move(source), r.hooks, dontOverwrite);
        // Last runs are stored only for service or unattended ranges, and never in test mode.
        run.StoreLastRun(StoresLastRun(pw, r));
        const bool ok = run.StartImport(g, r.testMode);
        // The summary is copied whether the run succeeded or not.
        summary = run.Summary();
        return ok;
    });
}

ImportOutcome RunImportToCsv(ProcessWide& pw, CommonVarGatherer& g, const ImportRequest& r) {
    return RunToCsvOutput<CommonImportCSV>(pw, g, r);
}

ImportOutcome ImportAll(ProcessWide& pw, const ImportRequest& r) {
    try {
        auto g = ScanCollectorVariables(pw, r);
        if (!g) return ImportOutcome::NotStarted;
        // A count of zero or less ends with NothingToImport before any range is chosen.
        if (g->TotalVariable() <= 0) {
            Report(pw, "Nothing to import into at this time.");
            return ImportOutcome::NothingToImport;
        }
        if (!SelectDateRange(pw, *g, r)) return ImportOutcome::NotStarted;
        // pw.gCsvOutput decides whether values go to the CSV output file or into the database.
        return pw.gCsvOutput ? RunImportToCsv(pw, *g, r) : RunImport(pw, *g, r);
    } catch (const ZepError& e) {
        Report(pw, "Import terminated with error(s): " + e.text());
        return ImportOutcome::Failed;
    }
}
