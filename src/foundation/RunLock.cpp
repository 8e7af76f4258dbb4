/*
 * Takes the exclusive run lock in the program folder and writes its holder's description into the
 * lock file. Take clears both out-parameters first. It then returns either the lock or the reason
 * it could not have it.
 */
#include "foundation/RunLock.h"

#include <unistd.h>

#include "base/TextForms.h"

std::optional<RunLock> RunLock::Take(const std::string& programFolder, const std::string& what, DateTime now, bool wait,
                                     std::string& heldBy, std::string& error) {
    heldBy.clear();
    error.clear();
    const std::string path = FileSystem::Join(programFolder, FileName);
    auto lock = FileSystem::FileLock::Acquire(path, wait, error);
    if (!lock) {
        // An empty error means another run holds the lock; the first line of the lock file then
        // names that holder.
        if (error.empty()) {
            const auto text = FileSystem::ReadFile(path);
            heldBy = text ? text->substr(0, text->find_first_of("\r\n")) : std::string();
            // An unreadable or empty lock file still gives a holder text.
            if (heldBy.empty()) heldBy = "another process";
        }
        return std::nullopt;
    }
    // For example, "process 4711, import, started " followed by the ISO start time.
    lock->Write("process " + std::to_string(::getpid()) + ", " + what + ", started " + TextForms::IsoDateTime(now) +
                "\n");
    return RunLock(std::move(*lock));
}
