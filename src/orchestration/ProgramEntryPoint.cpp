/*
 * Runs the process's start-up. RunStartup records the process facts in pw, decides service mode
 * from the command line, sets up and heads the session log, and reads the configuration. It then
 * repairs the log settings, writes their repaired values back, and copies the CSV settings into pw
 * through ApplyCsvSettings. The Repair functions pass a configured text through the setting's rule
 * with a fallback; SettingsChange.cpp reuses them when settings change later. The order matters:
 * the log is configured before anything writes to it, and the configuration is read before
 * verbosity, retention and the CSV values are taken from it.
 */
#include "orchestration/ProgramEntryPoint.h"

#include <unistd.h>

#include "base/TextForms.h"
#include "cloud/CloudPassword.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

std::string VersionLine() {
    using namespace ProgramIdentity;
    return std::string(ProjectTitle) + " version " + std::to_string(Major) + "." + std::to_string(Minor) + "." +
           std::to_string(Revision) + " (Build " + BuildIdentifier + ")";
}

std::string BuildNumbersText() {
    return std::string(ProgramIdentity::BuildIdentifier) + " (Application)  " + "66" + " (Type) " + "149" +
           " (Platform)";
}

// This is a whole-string match after upper-casing: "ntservice" counts, but "ntservice -x" or a
// value with surrounding spaces does not.
bool IsServiceCommandLine(const std::string& commandLine) { return TextForms::Upper(commandLine) == "NTSERVICE"; }

int RepairVerbosity(const std::string& text) {
    // Find's result is dereferenced directly, so the key must have a rule; text the rule cannot
    // use gives 0.
    return static_cast<int>(SettingRules::Repaired(*SettingRules::Find(Key::LogVerbosity), text, 0));
}

// Text the rule cannot use gives a 30-day retention.
int RepairKeepLogsFor(const std::string& text) {
    return static_cast<int>(SettingRules::Repaired(*SettingRules::Find(Key::KeepLogsFor), text, 30));
}

std::uint64_t RepairLogMaxBytes(const std::string& text) {
    // The fallback is the logger's default size in megabytes (shifting right by 20 divides by
    // 1048576). The result is shifted back to bytes, so 5 becomes 5242880.
    const long megabytes = SettingRules::Repaired(*SettingRules::Find(Key::LogMaxMb), text,
                                                  static_cast<long>(ZEPLoggerTXT::kDefaultMaxFileBytes >> 20));
    return static_cast<std::uint64_t>(megabytes) << 20;
}

namespace {
// The CSV folders are prefixes of the file names: a folder typed without its
// final separator would otherwise be glued to the name ("/data/outresult.csv").
std::string FolderPrefix(std::string folder) {
    // Either separator counts as already present, so "C:\out\" and "/data/" are kept as they are.
    // An empty folder stays empty, leaving the file name on its own.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}
}  // namespace

void ApplyCsvSettings(ProcessWide& pw) {
    const SettingsReader c(pw.gConfiguration);
    pw.gCsvOutput = c.Flag(Key::CsvOutput);
    pw.gCsvInput = c.Flag(Key::CsvInput);
    pw.gCsvOutPath = FolderPrefix(c.Text(Key::CsvOutPath));
    pw.gCsvOutFilename = c.Text(Key::CsvOutFilename);
    pw.gCsvOutOverwrite = c.Flag(Key::CsvOutOverwrite);
    pw.gCsvOutScadaStat = c.Flag(Key::CsvOutScadaStat);
    pw.gCsvInPath = FolderPrefix(c.Text(Key::CsvInPath));
    pw.gCsvInFilename = c.Text(Key::CsvInFilename);
    pw.gCsvExport = c.Flag(Key::CsvExport);
    pw.gCsvExpUrl = c.Text(Key::CsvExpUrl);
    pw.gCsvExpUser = c.Text(Key::CsvExpUser);
    // The configuration stores the password scrambled; pw holds the unscrambled form.
    pw.gCsvExpPwd = UnscramblePassword(c.Text(Key::CsvExpPwd));
    pw.gCsvExpProxy = c.Text(Key::CsvExpProxy);
    pw.gCsvExpPlant = c.Text(Key::CsvExpPlant);
    pw.gCsvExpPlantId = c.Text(Key::CsvExpPlantId);
}

bool RunStartup(ProcessWide& pw, const StartupContext& ctx) {
    using namespace ProgramIdentity;
    pw.programFolder = ctx.programFolder;
    pw.programFolderNote = ctx.folderNote;
    pw.exeName = ctx.exeName;
    pw.commandLine = ctx.commandLine;
    // Service mode is decided first because the log's postfix, its handle assertion and the
    // message boxes' silent operation below all depend on it.
    pw.gNTServiceMode = IsServiceCommandLine(ctx.commandLine);

    ZEPLoggerTXT& log = pw.gLog;
    log.LogPath(FileSystem::Join(ctx.programFolder, "log"));
    log.Enabled(true);
    log.BufferLength(1);
    log.HandleFilePath(FileSystem::Join(ctx.programFolder, ctx.exeName + ".log_handle"));
    log.Postfix(pw.gNTServiceMode ? "_ntservice" : "_interactive");
    log.LogHandleAssertion(pw.gNTServiceMode);

    pw.gNetInfo.GetNetInfo();

    log.WriteLog(Description, 0);
    log.WriteLog(VersionLine(), 0);
    log.WriteLog("Build Numbers : " + BuildNumbersText(), 0);
    log.WriteLog(std::string("ID: ") + ProductNumber, 0);
    log.WriteLog("Running on " + pw.gNetInfo.AllTextDump(), 0);

    pw.gMsgBoxHandler.LogHandler(&log);
    pw.gMsgBoxHandler.SilentOperation(pw.gNTServiceMode);
    pw.gConfiguration.LogHandler(&log);

    const std::string configFile = FileSystem::Join(ctx.programFolder, ctx.exeName + ".xml");
    pw.gConfiguration.path(configFile);
    // The keys must be defined before ReadConfig reads the file into them.
    DefineAllKeys(pw.gConfiguration, pw.clock.Now(), ctx.programFolder);

    // On failure, start-up stops before the log settings are repaired, so the log keeps its
    // initial settings.
    if (!pw.gConfiguration.ReadConfig()) {
        pw.gMsgBoxHandler.ZepMsgBox("Unable to read configuration at " + configFile,
                                    MsgBox::Exclamation | MsgBox::OkOnly,
                                    std::string("Unable to start ") + ProjectTitle);
        return false;
    }

    ZEPConfiguration& config = pw.gConfiguration;
    const int verbosity = RepairVerbosity(config.item(Key::LogVerbosity));
    // The repaired value is written back so that later readers and the configuration dump see the
    // clamped number, not the typed text.
    config.setItem(Key::LogVerbosity, std::to_string(verbosity));
    log.Verbosity(verbosity);
    log.AssertVerbosity();
    log.MaxFileBytes(RepairLogMaxBytes(config.item(Key::LogMaxMb)));

    const int keepDays = RepairKeepLogsFor(config.item(Key::KeepLogsFor));
    config.setItem(Key::KeepLogsFor, std::to_string(keepDays));
    // Retention is initialised from the repaired day count before LSM_Run uses it.
    log.LSM_Init(keepDays);
    log.LSM_Run();

    // Whether the configuration is encrypted follows a flag read from the configuration itself, so
    // it can only be set after the read.
    config.EncryptData(SettingsReader(config).Flag(Key::EncryptProtectConfig));

    log.WriteLog("PATH=" + ctx.programFolder, 2);
    if (!ctx.folderNote.empty()) log.WriteLog("Note: " + ctx.folderNote + ".", 0);
    log.WriteLog("EXENAME=" + ctx.exeName, 2);
    log.WriteLog("COMMAND=" + ctx.commandLine, 2);
    log.WriteLog("THREAD_ID=" + std::to_string(static_cast<long>(::getpid())), 2);
    // No window-task flags here: the service shows no task, the others do.
    log.WriteLog(std::string("TASK_VISIBLE=") + (pw.gNTServiceMode ? "False" : "True"), 2);
    log.WriteLog("TASK_UNATTENTED_APP=False", 2);
    log.WriteLog("HINSTANCE=0", 2);

    // The help pages are built into the interactive program.
    pw.helpFile = ProgramIdentity::HelpPages;
    log.WriteLog("HELPFILE=" + pw.helpFile, 2);

    // The dump comes after the repairs, so it shows the values in force.
    config.dumpConfiguration();
    // The CSV values are copied last, from the configuration as repaired.
    ApplyCsvSettings(pw);
    return true;
}
