#include "source/SourceOldFileStep.h"

#include "foundation/ProcessWide.h"
#include "foundation/SettingsReader.h"
#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/SourceReadSettings.h"

void ArchiveAndRemoveOldFiles(ProcessWide& pw, const std::string& sourceFolder) noexcept {
    const ZEPConfiguration& config = pw.gConfiguration;
    try {
        if (SettingsText::Boolean(config.item("X27350\\REMOVE_SOURCEFILE")).value_or(false)) {
            CustomRemoveOldFiles remover(pw);
            remover.LSM_Init(static_cast<int>(Need(WholeSetting(config.item("X27350\\DAYS_TO_REMOVE_FILES")))));
            if (remover.LSM_AllowedToRun()) remover.LSM_Run(sourceFolder + config.item("X27350\\SOURCE_FILE_MASK"));
        }
    } catch (...) {
    }
    try {
        if (SettingsText::Boolean(config.item("X27350\\ARCHIVE")).value_or(false)) {
            CustomArchiveOldFiles archiver(pw);
            archiver.LSM_Init(static_cast<int>(Need(WholeSetting(config.item("X27350\\DAYS_TO_ARCHIVE")))));
            if (archiver.LSM_AllowedToRun()) {
                archiver.LSM_Run(sourceFolder + config.item("X27350\\SOURCE_FILE_MASK"), sourceFolder);
            }
        }
    } catch (...) {
    }
}
