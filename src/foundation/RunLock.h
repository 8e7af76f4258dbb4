#pragma once

#include <optional>
#include <string>

#include "base/DateTime.h"
#include "platform/FileSystem.h"

// One import at a time per program folder: every run (batch, service,
// window) holds an exclusive lock on "x27350.lock" in the program folder for
// its whole length. The lock file names its holder; the system drops the
// lock when the holder ends, however it ends.
class RunLock {
public:
    static constexpr const char* FileName = "x27350.lock";

    // Takes the lock; with `wait` waits for a run that holds it to end.
    // Without it, a held lock gives nothing with `heldBy` telling who holds
    // it (its process, start and command); any other failure gives nothing
    // with `error`.
    static std::optional<RunLock> Take(const std::string& programFolder, const std::string& what, DateTime now,
                                       bool wait, std::string& heldBy, std::string& error);

private:
    explicit RunLock(FileSystem::FileLock lock) : lock_(std::move(lock)) {}
    FileSystem::FileLock lock_;
};
