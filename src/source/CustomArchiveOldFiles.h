#pragma once

#include <string>

#include "source/CustomOldFileSweep.h"

// Moves data files older than the keep days into the archive folder tree,
// which mirrors the source folder tree below "X27350\ARCHIVE_DATA_PATH".
class CustomArchiveOldFiles : public CustomOldFileSweep {
public:
    using CustomOldFileSweep::CustomOldFileSweep;
    // `myPath`: source folder followed by the file mask; `filepath` (the
    // source folder) is not used.
    void LSM_Run(const std::string& myPath, const std::string& filepath = {});

    // The archive folder for a source folder, in configured form; the
    // configured archive root gets a final separator when it lacks one.
    std::string ArchiveFolderFor(const std::string& sourceFolder) const;
    // True for "/", "C:\" and the like: a folder that archiving refuses.
    static bool IsFileSystemRoot(const std::string& folder);
};
