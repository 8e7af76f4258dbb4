/*
 * Holds the age limit, the hourly gate and the choice of old files that the remover and archiver
 * share. LSM_Init must run first: it clamps the keep days, clears the last run hour and marks the
 * sweep ready. OldFiles splits a path into folder and mask and keeps the listed files last written
 * before the cut-off.
 */
#include "source/CustomOldFileSweep.h"

#include "foundation/ProcessWide.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "source/SourceFiles.h"

void CustomOldFileSweep::LSM_Init(int keepDays) {
    if (keepDays < 7) keepDays = 7;
    if (keepDays > 1000) keepDays = 1000;
    keepDays_ = static_cast<std::int16_t>(keepDays);
    pw_.gLog.WriteLog("Logs will be removed after they are older than " + std::to_string(keepDays_) + " days.", 5);
    lastRunHour_ = DateTime();
    initialised_ = true;
}

bool CustomOldFileSweep::LSM_AllowedToRun() {
    if (!initialised_) return false;
    const DateTime now = pw_.clock.Now();
    // Now cut down to its clock hour: a call at 14:37 stores 14:00, one at 14:59 then gets false,
    // and one at 15:02 gets true.
    const DateTime hour = now.date().addSeconds(static_cast<std::int64_t>(now.hour()) * 3600);
    if (hour > lastRunHour_) {
        lastRunHour_ = hour;
        return true;
    }
    return false;
}

std::string CustomOldFileSweep::FolderOf(const std::string& myPath) {
    const auto pos = myPath.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : myPath.substr(0, pos + 1);
}

std::vector<CustomOldFileSweep::OldFile> CustomOldFileSweep::OldFiles(const std::string& myPath) const {
    std::vector<OldFile> old;
    const std::string folder = FolderOf(myPath);
    std::string mask = myPath.substr(folder.size());
    // A path ending in a separator has no mask and lists every file.
    if (mask.empty()) mask = "*";
    const std::string nativeFolder = FileSystem::NativePath(folder.empty() ? std::string(".") : folder);
    const auto names = ListDataFiles(nativeFolder, mask);
    if (!names) return old;
    const DateTime cutOff = pw_.clock.Now().addDays(-keepDays_);
    for (const std::string& name : *names) {
        const std::string path = FileSystem::Join(nativeFolder, name);
        const auto written = FileSystem::LastWriteTime(path);
        // A file whose write time cannot be read fails this test and is kept.
        if (written && *written < cutOff) old.push_back(OldFile{name, path});
    }
    return old;
}
