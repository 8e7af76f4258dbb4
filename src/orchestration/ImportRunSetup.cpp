/*
 * Builds what an import run starts from. RunContextOf packs the process's log, configuration,
 * activity-line callback and audit user. SourceForRun hands out the data source: it reuses
 * pw.customSource unless the static-import setting is off or no source exists yet, and it points a
 * CSV source at the program folder's file index. Errors while getting the source are logged as the
 * run's start error and come back as a null source, which RunToCsvOutput treats as a failed run.
 */
#include "orchestration/ImportRunSetup.h"

#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "platform/FileSystem.h"
#include "source/CustomSource.h"

// The activity lambda captures pw by reference, so the returned context must not outlive the
// ProcessWide it came from.
ImportRunContext RunContextOf(ProcessWide& pw) {
    return {pw.gLog, pw.gConfiguration, [&pw](const std::string& text, int level) { LogActivity(pw, text, level); },
            pw.gLastAuditUser};
}

namespace {
std::shared_ptr<IImportSource> NewSource(ProcessWide& pw) {
    // A factory set on pw takes precedence; without one, the default is a CustomSource built on
    // the same process state.
    return pw.sourceFactory ? pw.sourceFactory(pw) : std::make_shared<CustomSource>(pw);
}

std::shared_ptr<IImportSource> KeptOrNewSource(ProcessWide& pw) {
    ZEPLoggerTXT& log = pw.gLog;
    log.WriteLog("StartImport Begin", 0);
    // BooleanOrThrow throws when the setting cannot be read, and SourceForRun catches that. When
    // the setting is false, the kept source is replaced on every call, so no source is reused
    // across imports.
    if (!SettingsReader(pw.gConfiguration).BooleanOrThrow(Key::StaticCommonImport)) {
        log.WriteLog("StartImport: Custom Source Reset based on " + Path(Key::StaticCommonImport) + " setting", 0);
        pw.customSource = NewSource(pw);
        log.WriteLog("myCustomSource set to new customsource", 0);
    }
    if (!pw.customSource) {
        log.WriteLog("StartImport: Custom Source Reset due to myCustomSource Not initialized", 0);
        pw.customSource = NewSource(pw);
        // A factory may return null; throwing here makes SourceForRun log it and return null
        // instead of handing a run no source.
        if (!pw.customSource) throw ZepError(ZepErrors::ObjectNotSet, "Object variable not set: no data source is available");
        log.WriteLog("StartImport: mycustomsource set", 0);
    }
    return pw.customSource;
}
}  // namespace

std::shared_ptr<IImportSource> SourceForRun(ProcessWide& pw) {
    // Reported as the run reports an error of its own start.
    try {
        auto source = KeptOrNewSource(pw);
        // An import holds the run lock: its reads may keep the index of the
        // data files in the program folder.
        if (auto* csv = dynamic_cast<CustomSource*>(source.get()); csv && !pw.programFolder.empty()) {
            csv->KeepFileIndex(FileSystem::Join(pw.programFolder, DataFileIndex::kFileName));
        }
        return source;
    } catch (const ZepError& e) {
        LogActivity(pw, "StartImport Error: " + e.text(), 0);
    } catch (const std::exception& e) {
        LogActivity(pw, std::string("StartImport Error: 51 - ") + e.what(), 0);
    }
    // Reached only after an exception; callers take null as a run that could not start.
    return nullptr;
}
