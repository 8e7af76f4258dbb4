#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"

struct ProcessWide;

// What the old-file remover and the archiver share: the age limit, the
// once-per-clock-hour rule and the choice of old files.
class CustomOldFileSweep {
public:
    explicit CustomOldFileSweep(ProcessWide& pw) : pw_(pw) {}
    virtual ~CustomOldFileSweep() = default;

    // Stores the age limit, raised to 7 and lowered to 1000 days.
    void LSM_Init(int keepDays);
    // True at most once per clock hour, and never before LSM_Init.
    bool LSM_AllowedToRun();

    int KeepDays() const { return keepDays_; }
    bool Initialised() const { return initialised_; }

protected:
    struct OldFile {
        std::string name;  // as listed
        std::string path;  // platform path
    };
    // `myPath` is a configured folder (ending in a separator) followed by a
    // file mask. Old files are those last written before now minus the keep
    // days; a file whose time cannot be read is not old.
    std::vector<OldFile> OldFiles(const std::string& myPath) const;
    // The folder part of `myPath`, up to and including its last separator.
    static std::string FolderOf(const std::string& myPath);

    ProcessWide& pw_;

private:
    std::int16_t keepDays_ = 30;
    bool initialised_ = false;
    DateTime lastRunHour_;
};
