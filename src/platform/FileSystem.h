#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"

// File-system access for the core. Paths use '/'; configured paths may be
// written with '\' and are turned into platform paths by NativePath.
namespace FileSystem {

// Replaces '\' with '/'; a leading drive root such as "C:\" becomes "/".
std::string NativePath(const std::string& configured);
// Joins a folder and a name with one separator.
std::string Join(const std::string& folder, const std::string& name);
std::string FileName(const std::string& path);
std::string ParentFolder(const std::string& path);

bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);
// As above, with the system's reason in `error` when the path could not be
// looked at (a missing path included); `error` stays empty otherwise.
bool IsFolder(const std::string& path, std::string& error);
// Why no file can be made and removed again in `folder`: the system's
// reason; nothing when one can. The test file takes the first name of 1.tmp,
// 2.tmp, ... not yet taken, so that no file there is touched.
std::optional<std::string> WriteProbeFailure(const std::string& folder);
// Whether a failure with this system error number (errno) lasts until a
// person acts: no space or quota left, a file too large, no permission, a
// read-only file system, a path or name longer than the system takes.
// Trying again later cannot clear it.
bool RetryCannotClear(int errorNumber);
// Creates the folder and its parents; false on failure (an existing folder is success).
bool CreateFolder(const std::string& path);
// Creates the folder `relative` (one or more names joined by '/') below the
// folder `base`, part by part, none of them through a link: a part that is
// there already must be a folder itself, not a link to one, so that what is
// written into it cannot land elsewhere. The reason when it cannot be had;
// nothing when it is there.
std::optional<std::string> CreateFolderBelow(const std::string& base, const std::string& relative);
// Names (not paths) of the regular files in a folder, unsorted; empty when
// the folder cannot be listed.
std::vector<std::string> ListFiles(const std::string& folder);
// Names of the folders in a folder (symbolic links to folders included),
// unsorted; empty when the folder cannot be listed.
std::vector<std::string> ListFolders(const std::string& folder);
// Last-write time in local time, whole seconds; empty when unreadable.
std::optional<DateTime> LastWriteTime(const std::string& path);
std::optional<std::uint64_t> FileSize(const std::string& path);
// Bytes an unprivileged program may still write on the file system holding
// `path`; empty when it cannot be asked.
std::optional<std::uint64_t> FreeBytes(const std::string& path);
bool RemoveFile(const std::string& path);
// Copies a regular file (its content and permissions) under a temporary
// name in the folder of `to` and then puts it in place, so that a link at
// `to` is replaced, never written through. With `overwrite` false an
// existing `to` makes it fail. A failure leaves `to` as it was.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite);
bool MoveFile(const std::string& from, const std::string& to);

// The mode of the files the programs make in their program folder: shared
// with the folder's group (the service's operators), never with others.
inline constexpr unsigned kProgramFileMode = 0660;

// Opens a file for writing (`flags`: O_WRONLY or O_RDWR, O_APPEND, ...)
// without following a link: a file that is not there is made with exactly
// `newFileMode` (whatever the umask) and, made by root, its folder's owner;
// an existing one must be a regular file and keeps its mode and owner. The
// descriptor, or -1 with errno set (ELOOP for a link, EINVAL for a
// non-regular file). `created` tells whether this call made the file.
int OpenFileForWriting(const std::string& path, int flags, unsigned newFileMode, bool* created = nullptr);

// Whole file as bytes; empty when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// Writes a file so that it is never left half-written: a temporary file in
// the same folder, flushed to disk, then renamed over the target. On failure
// the error text is returned and the old file is untouched.
// A regular file being replaced keeps its permissions and owner; a new one
// gets `newFileMode` (and, written by root, its folder's owner). Anything
// else at `path` (a link, say) counts as no file: it is replaced, and what a
// link points to is neither written nor looked at.
std::optional<std::string> WriteFileAtomic(const std::string& path, const std::string& content,
                                           unsigned newFileMode = 0644);
// Removes the temporary copies that a killed WriteFileAtomic of `path` left
// behind; the names removed. Call it only while no save of the same file
// can run (under the lock that guards its saves).
std::vector<std::string> RemoveStaleTemporaryCopies(const std::string& path);

// An exclusive advisory lock (flock) held while the object lives; the
// system releases it when the process ends, however it ends.
class FileLock {
public:
    // Locks the file (created when missing). With `wait` false a lock held
    // elsewhere gives nothing with an empty `error`; any other failure gives
    // nothing with the reason.
    static std::optional<FileLock> Acquire(const std::string& path, bool wait, std::string& error);
    // Locks a folder itself (no file is created), waiting for it.
    static std::optional<FileLock> AcquireFolder(const std::string& folder, std::string& error);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Replaces the lock file's content (who holds it), for the next one to read.
    bool Write(const std::string& text);

private:
    explicit FileLock(int fd) : fd_(fd) {}
    void Release();
    int fd_ = -1;
};
// Appends text (a new file gets `newFileMode`, see OpenFileForWriting);
// false on failure.
bool AppendText(const std::string& path, const std::string& text, unsigned newFileMode = 0644);

}  // namespace FileSystem
