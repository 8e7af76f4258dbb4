#include "orchestration/SettingsChange.h"

#include <exception>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "orchestration/ProgramEntryPoint.h"

namespace {
constexpr Key kVerbosity = Key::LogVerbosity;
constexpr Key kKeepLogs = Key::KeepLogsFor;
constexpr Key kSourceSection = Key::SectionX27350;
constexpr Key kStaticSource = Key::StaticCommonImport;

// A key not defined (a configuration without the general keys) reads as blank.
std::string ItemOrBlank(const ZEPConfiguration& config, Key key) {
    return config.ItemExists(key) ? config.item(key) : std::string();
}

std::map<std::string, std::string> SourceSettings(const ZEPConfiguration& config) {
    std::map<std::string, std::string> all;
    for (const std::string& key : config.KeysUnder(Path(kSourceSection))) all[key] = config.item(key);
    return all;
}

// A source kept from one import to the next read its format and sorting when
// it was made: it must not outlive a change of them.
void DropKeptSourceIfChanged(ProcessWide& pw, const SettingsInUse& before) {
    if (!pw.customSource || SourceSettings(pw.gConfiguration) == before.source) return;
    bool renewedAnyway = false;
    try {
        renewedAnyway = SettingsText::Boolean(pw.gConfiguration.item(kStaticSource)) == false;
    } catch (const std::exception&) {
    }
    if (renewedAnyway) return;
    pw.customSource.reset();
    pw.gLog.WriteLog("Source settings applied: the next import makes a new data source with them", 5);
}

// The running log follows its settings at once, as start-up set it.
void RenewLog(ProcessWide& pw, const SettingsInUse& before) {
    const std::string verbosity = ItemOrBlank(pw.gConfiguration, kVerbosity);
    if (verbosity != before.verbosity) {
        pw.gLog.Verbosity(RepairVerbosity(verbosity));
        pw.gLog.AssertVerbosity();
    }
    const std::string keepLogsFor = ItemOrBlank(pw.gConfiguration, kKeepLogs);
    if (keepLogsFor != before.keepLogsFor) pw.gLog.LSM_Init(RepairKeepLogsFor(keepLogsFor));
    pw.gLog.MaxFileBytes(RepairLogMaxBytes(ItemOrBlank(pw.gConfiguration, Key::LogMaxMb)));
}
}  // namespace

SettingsInUse SettingsInUse::Of(const ZEPConfiguration& config) {
    SettingsInUse s;
    s.verbosity = ItemOrBlank(config, kVerbosity);
    s.keepLogsFor = ItemOrBlank(config, kKeepLogs);
    s.source = SourceSettings(config);
    return s;
}

void RenewAfterSettingsChange(ProcessWide& pw, const SettingsInUse& before) {
    ApplyCsvSettings(pw);
    DropKeptSourceIfChanged(pw, before);
    RenewLog(pw, before);
}
