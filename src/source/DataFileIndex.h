#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DataFolder.h"
#include "source/LineDating.h"

class DecodedDataFile;
class ParsedDataFile;

// What the imports of a program folder found in the data files they decoded,
// kept from one import to the next (the file x27350.file-index in the
// program folder), so that a later import can leave alone a file none of
// whose lines its windows could take: per file the size and modification
// time it was decoded at, the first and last minute of its dated lines,
// whether they come in time order, and its first header line (which names
// the columns a read looks its tag up in).
//
// It is a cache and only ever saves time: an entry counts only while the
// file's size and modification time are still those it was made from, a
// file changed too lately before its decode to trust its time stamp is not
// entered, and an index file that is missing, damaged, of another format or
// made under other settings that date the lines is set aside and made anew.
// It is read and written only by an import, which holds the program folder's
// run lock, so no two processes write it at once.
class DataFileIndex {
public:
    static constexpr const char* kFileName = "x27350.file-index";
    // A file changed this close before the read that decoded it could have
    // changed again within the resolution of its time stamp (two seconds on
    // some file systems) without the stamp showing it: it is decoded again
    // next time.
    static constexpr std::int64_t kSettleSeconds = 3;
    // An index file larger than this (some hundred thousand files) is not
    // read: it is no index this program wrote for a folder it can read.
    static constexpr std::uint64_t kLargestFile = std::uint64_t{64} << 20;

    struct Entry {
        DataFolder::FileStamp stamp;
        std::int64_t first = 0;  // the smallest minute of a dated line (seconds since the date origin)
        std::int64_t last = 0;   // and the largest
        bool inTimeOrder = true;
        std::uint32_t header = 0;  // its first header line: Header()
        bool operator==(const Entry&) const = default;
    };

    explicit DataFileIndex(std::string file) : file_(std::move(file)) {}

    const std::string& File() const { return file_; }

    // Reads the index file when it is not the one last read or written here
    // (another process's import wrote it since, or it was removed). A file
    // that is there but cannot be used is set aside and rewritten at the
    // next save: the returned text says so, for the session log; empty
    // otherwise.
    std::string Refresh();
    // The settings that date the files' lines now (SettingsKey): the entries
    // made under other settings are dropped.
    void UseSettings(const std::string& key);
    static std::string SettingsKey(bool wide, const LineLayout& layout);

    // The entry of the file at `path` when it was made from the content the
    // file has now (`now`, its size and modification time); null otherwise.
    const Entry* Find(const std::string& path, const DataFolder::FileStamp& now) const;
    std::string_view Header(const Entry& e) const { return headers_[e.header]; }

    // What a read of the whole file found. A file without a dated line, one
    // changed too lately before the read (kSettleSeconds), and one whose
    // read time is not known have no entry.
    void Learn(const std::string& path, const DecodedDataFile& f);
    void Learn(const std::string& path, const ParsedDataFile& f);
    // The same from a file read in pieces: the content's stamp and read
    // time, its dated lines and its first header line.
    void Learn(const std::string& path, const DataFolder::FileStamp& stamp, std::int64_t readAtNs,
               const DatedLines& dated, std::string_view header);

    // Writes the index file (whole or not at all) when the entries changed,
    // after dropping those of files that are gone or changed; the reason
    // when it could not be written.
    std::optional<std::string> Save();

    // The index file's text, and its reading back: false, with nothing kept,
    // when the text is no index of this format (damaged, cut short, another
    // program's).
    std::string Text() const;
    bool Read(std::string_view text);
    std::size_t Size() const { return entries_.size(); }
    const std::string& Settings() const { return key_; }

private:
    std::uint32_t HeaderNumber(std::string_view header);
    void Clear();

    std::string file_;
    std::string key_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> headers_;
    std::unordered_map<std::string, std::uint32_t> headerNumbers_;
    // The entries differ from the index file's.
    bool dirty_ = false;
    // The index file was looked at, and its size and time then (none: it was not there).
    bool looked_ = false;
    std::optional<DataFolder::FileStamp> fileStamp_;
};
