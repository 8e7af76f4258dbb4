#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// File-system access of the data-file reader: a listing that tells a folder
// that cannot be listed from an empty one, and whole-file reads that come with
// the size and modification time of exactly the content read, so that parsed
// content can be reused while a file stays unchanged.
namespace DataFolder {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, nanoseconds since 1970 (UTC)
    bool operator==(const FileStamp&) const = default;
};

// An entry of a folder that names a file but leads to none: a symbolic link
// whose target is missing, or that loops.
struct DeadEntry {
    std::string name;
    std::string reason;  // the system's words
    bool operator==(const DeadEntry&) const = default;
};

// Names of the regular files in `folder` (symbolic links to files included),
// in no particular order; empty when the folder cannot be listed. Links that
// lead to no file are left out, and named in `dead` when it is given.
std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::vector<DeadEntry>* dead = nullptr);
// The same into `names`, whose strings are reused (a folder listed again and
// again costs no allocation per name); false, with `names` empty, when the
// folder cannot be listed.
bool ListFiles(const std::string& folder, std::vector<std::string>& names, std::vector<DeadEntry>* dead = nullptr);

// True when the folder can be opened for listing (nothing is read from it).
bool CanList(const std::string& folder);

std::optional<FileStamp> StampOf(const std::string& path);

enum class ReadStatus { Ok, Missing, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string content;
    FileStamp stamp;
    // When the read ended, after the stamp was taken (wall clock, nanoseconds
    // since 1970, UTC): a modification time close before it may not yet tell
    // every change of the content.
    std::int64_t readAtNs = 0;
    std::string error;    // why the read failed
    int errorNumber = 0;  // and the system's number for it (errno), when it has one
};
// Reads a whole regular file. Missing: the file does not exist (any more).
ReadResult ReadWhole(const std::string& path);

// A regular file read from its start a block at a time, for a reader that
// takes a large file in pieces and never holds all of it. Once the end is
// reached, Stamp() and ReadAtNs() are what ReadWhole would give with the
// content read.
class BlockReader {
public:
    explicit BlockReader(const std::string& path);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Ok while the file is open and every read succeeded; Missing or Failed
    // (with Error and ErrorNumber) otherwise.
    ReadStatus Status() const { return status_; }
    const std::string& Error() const { return error_; }
    int ErrorNumber() const { return errorNumber_; }
    // Appends up to `bytes` more of the file to `out`; 0 at its end or when
    // a read failed (Status).
    std::size_t Append(std::string& out, std::size_t bytes);
    bool AtEnd() const { return atEnd_; }
    const FileStamp& Stamp() const { return stamp_; }
    std::int64_t ReadAtNs() const { return readAtNs_; }

private:
    void Fail(int number);
    int fd_ = -1;
    ReadStatus status_ = ReadStatus::Failed;
    std::string error_;
    int errorNumber_ = 0;
    FileStamp stamp_;
    std::uint64_t read_ = 0;
    std::int64_t readAtNs_ = 0;
    bool atEnd_ = false;
};

}  // namespace DataFolder
