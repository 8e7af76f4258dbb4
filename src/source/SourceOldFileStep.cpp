#include "source/SourceOldFileStep.h"

#include <exception>
#include <new>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/SourceLog.h"
#include "source/SourceReadSettings.h"

namespace {

// A step fails on a setting that is no number or a key that is not defined
// (a ZepError) or on a full memory; the sweeps catch their own file errors.
// The caller (a facility's end, a source released) can do nothing about it:
// the failure is reported as the source reports its others, the other step
// still runs, and the step is tried again at the next facility end.
template <typename Step>
void RunStep(ProcessWide& pw, const char* during, Step&& step) noexcept {
    try {
        step();
    } catch (const std::exception& e) {
        try {
            SourceLog(pw).Activity(std::string("Error while ") + during + ": " + e.what(), 1);
        } catch (const std::bad_alloc&) {
            // No memory left to say it with; the step is tried again later.
        }
    }
}

}  // namespace

void ArchiveAndRemoveOldFiles(ProcessWide& pw, const std::string& sourceFolder) noexcept {
    const ZEPConfiguration& config = pw.gConfiguration;
    RunStep(pw, "removing old data files", [&] {
        if (SettingsReader(config).Flag(Key::RemoveSourceFile)) {
            CustomRemoveOldFiles remover(pw);
            remover.LSM_Init(static_cast<int>(Need(WholeSetting(config.item(Key::DaysToRemoveFiles)))));
            if (remover.LSM_AllowedToRun()) remover.LSM_Run(sourceFolder + config.item(Key::SourceFileMask));
        }
    });
    RunStep(pw, "archiving old data files", [&] {
        if (SettingsReader(config).Flag(Key::Archive)) {
            CustomArchiveOldFiles archiver(pw);
            archiver.LSM_Init(static_cast<int>(Need(WholeSetting(config.item(Key::DaysToArchive)))));
            if (archiver.LSM_AllowedToRun()) {
                archiver.LSM_Run(sourceFolder + config.item(Key::SourceFileMask), sourceFolder);
            }
        }
    });
}
