/*
 * Keeps parsed text files and decoded files in one map keyed by path, so each stays read once
 * while unchanged on disk. Get and GetDecoded check a cached entry against the file's current
 * stamp and their layout or spec, and count a hit by bumping the shared clock. On a miss they read
 * the whole file, build the result and hand it to Insert, which adds its bytes and evicts least
 * recently used entries. DecodeUncached reads and decodes without touching the map, the clock or
 * the parse count.
 */
#include "source/ParsedFileCache.h"

#include "source/DecodedDataFile.h"

ParsedFileCache::Lookup ParsedFileCache::Get(const std::string& path, const LineLayout& layout) {
    Lookup out;
    auto it = entries_.find(path);
    if (it != entries_.end()) {
        const auto stamp = DataFolder::StampOf(path);
        // A hit needs the file still present, with the same stamp and the same layout as when it
        // was parsed; otherwise the stale entry is dropped and the file is read again.
        if (stamp && *stamp == it->second.file->Stamp() && it->second.file->Layout() == layout) {
            it->second.lastUse = ++clock_;
            out.status = DataFolder::ReadStatus::Ok;
            out.file = it->second.file;
            return out;
        }
        // Dropping first takes the stale entry's bytes off the total before the fresh one is
        // inserted under the same key.
        Drop(path);
    }
    DataFolder::ReadResult read = DataFolder::ReadWhole(path);
    out.status = read.status;
    out.error = read.error;
    out.errorNumber = read.errorNumber;
    if (read.status != DataFolder::ReadStatus::Ok) return out;
    // Counted before parsing, so a parse that returns null still counts as one.
    ++parses_;
    std::shared_ptr<const ParsedDataFile> parsed =
        ParsedDataFile::Parse(std::move(read.content), layout, read.stamp, read.readAtNs);
    // Parse gives null only when a line is too long to index; the read itself succeeded, so the
    // status is overridden to Failed.
    if (!parsed) {
        out.status = DataFolder::ReadStatus::Failed;
        out.error = "a line is too long";
        return out;
    }
    Entry e;
    e.file = parsed;
    e.bytes = parsed->MemoryBytes();
    Insert(path, std::move(e));
    out.file = std::move(parsed);
    return out;
}

ParsedFileCache::DecodedLookup ParsedFileCache::GetDecoded(const std::string& path, const DecodeSpec& spec) {
    DecodedLookup out;
    // Kept apart from the text entry of the same path (a path never starts with a NUL).
    const std::string key = std::string(1, '\0') + path;
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        const auto stamp = DataFolder::StampOf(path);
        if (stamp && *stamp == it->second.decoded->Stamp() && it->second.decoded->Spec() == spec) {
            it->second.lastUse = ++clock_;
            out.status = DataFolder::ReadStatus::Ok;
            out.file = it->second.decoded;
            return out;
        }
        Drop(key);
    }
    DataFolder::ReadResult read = DataFolder::ReadWhole(path);
    out.status = read.status;
    out.error = read.error;
    out.errorNumber = read.errorNumber;
    if (read.status != DataFolder::ReadStatus::Ok) return out;
    ++parses_;
    std::shared_ptr<const DecodedDataFile> decoded =
        DecodedDataFile::Decode(read.content, spec, read.stamp, read.readAtNs);
    if (!decoded) return out;  // Ok without a file: read the text instead
    Entry e;
    e.decoded = decoded;
    e.bytes = decoded->MemoryBytes();
    Insert(key, std::move(e));
    out.file = std::move(decoded);
    return out;
}

// Reads only local state and the file system, so parallel callers share nothing through the cache.
ParsedFileCache::DecodedLookup ParsedFileCache::DecodeUncached(const std::string& path, const DecodeSpec& spec) const {
    DecodedLookup out;
    DataFolder::ReadResult read = DataFolder::ReadWhole(path);
    out.status = read.status;
    out.error = read.error;
    out.errorNumber = read.errorNumber;
    if (read.status != DataFolder::ReadStatus::Ok) return out;
    out.file = DecodedDataFile::Decode(read.content, spec, read.stamp, read.readAtNs);
    return out;
}

void ParsedFileCache::Insert(const std::string& key, Entry e) {
    e.lastUse = ++clock_;
    const std::size_t bytes = e.bytes;
    entries_.emplace(key, std::move(e));
    bytes_ += bytes;  // counted once it is in: a failed insert leaves the count right
    Evict(key);
}

void ParsedFileCache::Clear() {
    entries_.clear();
    bytes_ = 0;
}

void ParsedFileCache::Drop(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    entries_.erase(it);
}

void ParsedFileCache::Evict(const std::string& keep) {
    // Stops at one entry, so a single file larger than the budget stays cached. Example: budget
    // 100, an older entry of 60 bytes and a new one of 70 (the key kept) make 130; the older is
    // evicted, leaving 70.
    while (bytes_ > budget_ && entries_.size() > 1) {
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == keep) continue;
            if (victim == entries_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == entries_.end()) return;
        bytes_ -= victim->second.bytes;
        entries_.erase(victim);
    }
}
