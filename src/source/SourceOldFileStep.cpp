#include "source/SourceOldFileStep.h"

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/SourceReadSettings.h"

void ArchiveAndRemoveOldFiles(ProcessWide& pw, const std::string& sourceFolder) noexcept {
    const ZEPConfiguration& config = pw.gConfiguration;
    try {
        if (SettingsReader(config).Flag(Key::RemoveSourceFile)) {
            CustomRemoveOldFiles remover(pw);
            remover.LSM_Init(static_cast<int>(Need(WholeSetting(config.item(Key::DaysToRemoveFiles)))));
            if (remover.LSM_AllowedToRun()) remover.LSM_Run(sourceFolder + config.item(Key::SourceFileMask));
        }
    } catch (...) {
    }
    try {
        if (SettingsReader(config).Flag(Key::Archive)) {
            CustomArchiveOldFiles archiver(pw);
            archiver.LSM_Init(static_cast<int>(Need(WholeSetting(config.item(Key::DaysToArchive)))));
            if (archiver.LSM_AllowedToRun()) {
                archiver.LSM_Run(sourceFolder + config.item(Key::SourceFileMask), sourceFolder);
            }
        }
    } catch (...) {
    }
}
