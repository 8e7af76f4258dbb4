#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/DataFolder.h"
#include "source/ParsedDataFile.h"

class DecodedDataFile;
struct DecodeSpec;

// Parsed data files of one import, keyed by path and checked against the
// file's size and modification time on every use, so that each file is read
// and parsed once while it stays unchanged. One instance may serve every
// source object of an import; parsed content is dropped, least recently used
// first, when the cache grows past its byte budget.
//
// The look-ups are virtual so that a test can put a failing file system (or
// memory running out) under a reader.
class ParsedFileCache {
public:
    static constexpr std::size_t kDefaultByteBudget = std::size_t(2) << 30;

    explicit ParsedFileCache(std::size_t byteBudget = kDefaultByteBudget) : budget_(byteBudget) {}
    virtual ~ParsedFileCache() = default;
    ParsedFileCache(const ParsedFileCache&) = delete;
    ParsedFileCache& operator=(const ParsedFileCache&) = delete;

    struct Lookup {
        DataFolder::ReadStatus status = DataFolder::ReadStatus::Failed;
        std::shared_ptr<const ParsedDataFile> file;  // set when status is Ok
        std::string error;
        int errorNumber = 0;  // the system's number for the error, when it has one
    };
    virtual Lookup Get(const std::string& path, const LineLayout& layout);

    // The file decoded (DecodedDataFile), kept apart from the split text
    // that Get gives. Status Ok with no file when the content cannot be
    // decoded: the caller then reads the text.
    struct DecodedLookup {
        DataFolder::ReadStatus status = DataFolder::ReadStatus::Failed;
        std::shared_ptr<const DecodedDataFile> file;
        std::string error;
        int errorNumber = 0;
    };
    virtual DecodedLookup GetDecoded(const std::string& path, const DecodeSpec& spec);
    // The file read and decoded as GetDecoded would, without keeping it
    // (for a reader that folds a file and lets it go). Touches nothing of
    // the cache: it may be called from several threads at once.
    virtual DecodedLookup DecodeUncached(const std::string& path, const DecodeSpec& spec) const;

    void Clear();
    std::size_t FileCount() const { return entries_.size(); }
    std::size_t ByteCount() const { return bytes_; }
    // Files read and parsed since creation (hits do not count).
    std::uint64_t ParseCount() const { return parses_; }

private:
    struct Entry {
        std::shared_ptr<const ParsedDataFile> file;
        std::shared_ptr<const DecodedDataFile> decoded;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    void Drop(const std::string& path);
    void Evict(const std::string& keep);
    void Insert(const std::string& key, Entry e);

    std::unordered_map<std::string, Entry> entries_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t parses_ = 0;
};
