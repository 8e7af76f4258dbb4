#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FileSystem {

// A file written through one descriptor (always at its end), whose every
// failure gives the file's name and the system's reason. It comes in three
// kinds: an existing or new file to append to; a replacement, written under
// a hidden name next to the file it replaces and put in its place by
// Commit only; a nameless scratch file. The descriptor is closed with the
// object, and a replacement never committed is removed with it.
//
// Besides its text, a failure keeps the system's error number (errno): that
// of the last failed call of an object, and through `errorNumber` that of a
// failed creation, so that a caller can tell a failure that lasts (no space,
// no permission) from one that a retry may clear.
class OutputFile {
public:
    // Opens `path` for appending, creating it (mode 0644 less the umask)
    // when it is missing.
    static std::optional<OutputFile> OpenForAppend(const std::string& path, std::string& error,
                                                   int* errorNumber = nullptr);
    // A new empty file ".NAME.partial-XXXXXX" in the folder of `target` that
    // Commit renames over it. It gets the mode and (written by root) the
    // owner of the file it replaces; a link is followed, so that its target
    // is replaced and the link stays. Refused when `target` is a folder,
    // device or anything but a regular file.
    static std::optional<OutputFile> CreateReplacement(const std::string& target, std::string& error,
                                                       int* errorNumber = nullptr);
    // A file in `folder` whose name is removed at once: its space is freed
    // when it is closed or the process ends, however it ends. `hint` starts
    // the short-lived name.
    static std::optional<OutputFile> CreateScratch(const std::string& folder, const std::string& hint,
                                                   std::string& error, int* errorNumber = nullptr);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // The file written: a replacement's temporary name until it is committed.
    const std::string& Path() const { return path_; }
    // OpenForAppend made the file.
    bool Created() const { return created_; }
    // Commit renamed the replacement over its target (even if the folder
    // could not be flushed after).
    bool Committed() const { return committed_; }
    // The error number of the last call that failed; 0 before any did.
    int ErrorNumber() const { return errorNumber_; }

    std::optional<std::uint64_t> Size(std::string& error) const;
    // Writes all of `text` at the end. A failure may leave part of it
    // written: CutBack to the size before removes it.
    bool Write(std::string_view text, std::string& error);
    // Writes the whole content of `from` (from its start) at the end.
    bool WriteContentOf(const OutputFile& from, std::string& error);
    // Cuts the file back to `size` bytes; nothing to do for a device or pipe.
    bool CutBack(std::uint64_t size, std::string& error);
    // Flushes the content to disk; for a file OpenForAppend created, its
    // name in the folder too.
    bool Sync(std::string& error);
    // A replacement: flushes it to disk, closes it, renames it over its
    // target and flushes the folder. On a failure before the rename the
    // temporary file is removed and the target stays as it was.
    bool Commit(std::string& error);
    // Removes a replacement that was not committed; true when there was one.
    bool Discard();

private:
    OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void Release();
    // The text of a failure of this file, its error number kept.
    std::string Failed(const std::string& what, const std::string& path) const;

    int fd_ = -1;
    std::string path_;
    std::string target_;  // a replacement's target; empty otherwise
    bool created_ = false;
    bool committed_ = false;
    mutable int errorNumber_ = 0;
};

// Removes what killed runs left of replacements of `target` (or, when it is
// a link, of the file it leads to): the regular files named
// ".NAME.partial-" and six letters or digits next to it that belong to this
// user (run by root, also those of the replaced file's owner) and that no
// replacement being written holds. Links and anything else stay. The paths
// removed, sorted.
std::vector<std::string> RemoveStalePartials(const std::string& target);

// Flushes a folder's entries (a file created or renamed in it) to disk.
// A folder that cannot be opened, or whose file system does not flush
// folders, is passed over.
bool SyncFolder(const std::string& folder, std::string& error, int* errorNumber = nullptr);

}  // namespace FileSystem
