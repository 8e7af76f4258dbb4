#pragma once

#include <memory>
#include <string>
#include <vector>

// Zip archives for the packages the program receives. Reading is built for
// archives from outside: only top-level entries asked for by name are ever
// written, each to a path the caller chooses, and an archive that holds a
// name able to point outside the folder it is unpacked to (an absolute name,
// a drive, a ".." part) is refused as a whole rather than half-trusted.
//
// Failures are raised as ZepError: the zip library's own error number and
// text, or one of ZipErrors below.
namespace ZipErrors {
constexpr long UnsafeEntryName = 31001;  // an entry that could write outside its folder
constexpr long NoSuchEntry = 31002;      // no top-level entry of the name asked for
constexpr long AmbiguousEntry = 31003;   // two top-level entries of that name, differing in case only
constexpr long WriteFailed = 31004;      // the extracted file could not be written
constexpr long BadName = 31005;          // a name asked for that is not a plain top-level name
}  // namespace ZipErrors

class ZipArchive {
public:
    // Opens an archive for reading; raises when it cannot be read or holds an
    // unsafe entry name (see IsSafeEntryName).
    explicit ZipArchive(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The entry names as stored (folders end in '/'), in archive order.
    const std::vector<std::string>& EntryNames() const { return names_; }
    // True when a top-level entry has this name, without regard to case.
    bool HasEntry(const std::string& name) const;
    // Writes the top-level entry whose name equals `name` without regard to
    // case into the file `destination`, whose folder must exist. The file is
    // written beside the destination and renamed over it, so an earlier file
    // of that name is replaced whole or not at all, and a link already there
    // is replaced rather than followed.
    void ExtractEntry(const std::string& name, const std::string& destination) const;

    // An entry name that unpacks inside its folder: not empty, not starting
    // with '/' or '\', no drive ("C:"), no "." or ".." part between
    // separators ('/' and '\' both count, as some tools write either).
    static bool IsSafeEntryName(const std::string& name);
    // A plain top-level file name: safe and without any separator.
    static bool IsTopLevelName(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> names_;
};

// Writes a new archive (replacing any file of that name) from named byte
// contents, deflated. Names are stored exactly as given, unsafe ones too, so
// that refusals can be tried on real archives.
class ZipWriter {
public:
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void Add(const std::string& name, const std::string& bytes);
    // Writes the archive; raises on failure. Nothing is written without it.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
