#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/ZepError.h"
#include "source/DataLineReader.h"
#include "source/DecodedDataFile.h"
#include "source/LineDating.h"
#include "source/ParsedDataFile.h"

class ParsedFileCache;
struct ReadSettings;

// A data file of the folder as the current walk found it.
struct WalkFile {
    std::string name;
    std::string path;
    bool looked = false;
    bool missing = false;
    LineLayout layout;
    std::shared_ptr<const DecodedDataFile> decoded;
    std::shared_ptr<const ParsedDataFile> text;
    bool columnsKnown = false;
    long sourceColumn = -1;
    long secondColumn = -1;
    // Read from the decoded file with nothing to log or report: a window
    // that misses its lines costs nothing.
    bool silent = false;
    // Narrow format: the tags' lines in the decoded file.
    DecodedTags tags;
    // Already in the source's run report as found / as read during this walk:
    // the report's sets are touched once per file and walk, not once per slot.
    bool reportedFound = false;
    bool reportedRead = false;
    // What the kept index of the data files tells of the file, looked at
    // once per walk: the minutes of its dated lines, when the index knows
    // the file as it is now, its lines come in time order and its header
    // names the walk's tag. A read whose window none of them meets can leave
    // the file alone.
    bool indexLooked = false;
    bool indexKnown = false;
    std::int64_t indexFirst = 0;
    std::int64_t indexLast = 0;
    bool reportedLeftAlone = false;
    // What a read of the file found went to the index.
    bool indexLearned = false;
};

// A data file that exists but cannot be read: the system's reason and number.
class DataFileReadError : public ZepError {
public:
    DataFileReadError(const std::string& name, const std::string& path, const std::string& reason, int errorNumber)
        : ZepError(ZepErrors::PathFileAccessError, "Cannot read " + name + ": " + reason),
          path_(path),
          reason_(reason),
          errorNumber_(errorNumber) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::string path_;
    std::string reason_;
    int errorNumber_;
};

// A data file of the folder that leads to no file (a link whose target is
// gone): it cannot be read, and is reported and passed over.
struct DeadFile {
    std::string name;
    std::string path;
    std::string reason;
};

// What a walk reads for: the variable's folder and tags under one state of
// the configuration.
struct WalkFor {
    std::uint64_t generation = 0;
    std::string_view folder;
    std::string_view tag;
    std::string_view filter;
};

// The value requests of one variable over windows that follow each other
// (and a cache fill with the requests after it) see the folder as the first
// of them found it: the reachability of the source root, the listing, the
// files' contents and the tag's columns.
class SourceFolderWalk {
public:
    explicit SourceFolderWalk(std::shared_ptr<ParsedFileCache> cache) : cache_(std::move(cache)) {}

    const std::shared_ptr<ParsedFileCache>& Cache() const { return cache_; }

    // A new walk: the folder and its files are looked at afresh.
    void Start(const WalkFor& what);
    // A request goes on with the current walk when it reads for the same
    // variable under the same settings, for a window that does not start
    // before the previous one ended: the slots of one variable, one after
    // the other. Any other request (a new variable, a repeated or earlier
    // window, a retry after a failure) starts a new walk.
    bool GoesOn(const WalkFor& what, DateTime start) const;
    bool Active() const { return active_; }
    // Counts the walks started: a walk is told from the one before by it.
    std::uint64_t Serial() const { return serial_; }
    // The next request starts a new walk.
    void Stop() { active_ = false; }
    // Forgets everything, the files included.
    void Reset();
    void RequestEnded(DateTime end) {
        if (active_) lastEnd_ = end;
    }

    // Whether the source root can be listed, looked at once per walk; a walk
    // that cannot reach it is stopped.
    bool RootReachable(const std::string& root);
    // Why the root could not be listed, naming it; empty while it can be.
    const std::string& UnreachableText() const { return unreachable_; }
    // Whether that reason stays until a person acts (no permission, ...).
    bool UnreachableLasts() const { return unreachableLasts_; }
    // The data files of the folder (as configured) that match the mask, in
    // reading order, listed once per walk. A folder that cannot be listed has
    // none.
    std::vector<WalkFile>& Files(const std::string& folder, const std::string& mask);
    // The matching names of that listing that lead to no file.
    const std::vector<DeadFile>& DeadFiles() const { return dead_; }

    // The file's content for this walk: decoded where the reader can use it,
    // else (or when every line is to be read) split into lines. False when
    // the file no longer exists; throws DataFileReadError when it cannot be
    // read.
    bool LookUpFile(WalkFile& wf, const LineLayout& layout, const ReadSettings& st, bool wide, bool everyLine);
    // The file split into lines, for a read the decoded file does not serve.
    bool LookUpText(WalkFile& wf, const LineLayout& layout);

private:
    std::shared_ptr<ParsedFileCache> cache_;
    bool active_ = false;
    std::uint64_t serial_ = 0;
    bool reachable_ = false;
    std::string unreachable_;
    bool unreachableLasts_ = false;
    bool listed_ = false;
    std::uint64_t generation_ = 0;
    std::string folder_;
    std::string tag_;
    std::string filter_;
    DateTime lastEnd_;
    std::vector<WalkFile> files_;
    std::vector<DeadFile> dead_;
    // The folder, mask and listing (every entry, in the folder's own order)
    // that files_ were last made from; the listing at hand.
    std::string filesOf_ = std::string(1, '\0');
    std::string filesMask_;
    std::vector<std::string> filesListing_;
    std::vector<std::string> listing_;
};
