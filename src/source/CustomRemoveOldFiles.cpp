#include "source/CustomRemoveOldFiles.h"

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"

void CustomRemoveOldFiles::LSM_Run(const std::string& myPath) {
    if (!Initialised()) return;
    try {
        long count = 0;
        double bytes = 0;
        for (const OldFile& f : OldFiles(myPath)) {
            const auto size = FileSystem::FileSize(f.path);
            if (!FileSystem::RemoveFile(f.path)) continue;  // left for a later run
            ++count;
            bytes += static_cast<double>(size.value_or(0));
        }
        if (count > 0) {
            pw_.gLog.WriteLog("Removed " + std::to_string(count) + " logs. Freed " +
                                  TextForms::GroupedNumber2(bytes / 1024.0) + " kB of disk space.",
                              5);
        }
    } catch (const std::exception&) {
        // A failed sweep is retried at the next facility end; nothing to report.
    }
}
