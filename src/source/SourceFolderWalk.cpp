/*
 * Walks a source folder for successive reads of one tag and filter. Start records what the walk
 * serves, and GoesOn lets a later read continue it when nothing differs and its start is not
 * before the last end. RootReachable checks once per walk whether the folder can be listed,
 * keeping a message and whether it will last. Files lists the folder once per walk and keeps the
 * previous reading order when the listing is unchanged. LookUpFile and LookUpText fetch each
 * file's decoded form or text through the cache, remembering the layout each file was looked at
 * with.
 */
#include "source/SourceFolderWalk.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "source/ParsedFileCache.h"
#include "source/SourceFiles.h"
#include "source/SourceReadSettings.h"

void SourceFolderWalk::Start(const WalkFor& what) {
    active_ = true;
    ++serial_;
    reachable_ = false;
    listed_ = false;
    generation_ = what.generation;
    folder_.assign(what.folder);
    tag_.assign(what.tag);
    filter_.assign(what.filter);
    // The lowest time, so any start passes GoesOn's check against the last end.
    lastEnd_ = DateTime::fromSeconds(std::numeric_limits<std::int64_t>::min());
    // The files are made afresh by Files, from the last ones when the folder
    // lists as before.
    dead_.clear();
}

bool SourceFolderWalk::GoesOn(const WalkFor& what, DateTime start) const {
    return active_ && generation_ == what.generation && start >= lastEnd_ && folder_ == what.folder &&
           tag_ == what.tag && filter_ == what.filter;
}

// filesOf_ becomes a single NUL, which no native folder equals, so the next Files call builds the
// files afresh.
void SourceFolderWalk::Reset() {
    Start(WalkFor{});
    active_ = false;
    lastEnd_ = DateTime();
    files_.clear();
    filesOf_.assign(1, '\0');
}

bool SourceFolderWalk::RootReachable(const std::string& root) {
    // Held until the next Start clears it, so the folder is tried once per walk.
    if (reachable_) return true;
    const std::string native = FileSystem::NativePath(root);
    // Whether the listing can be made is the whole question; its entries are not needed.
    const std::string folder = native.empty() ? std::string("/") : native;
    reachable_ = DataFolder::CanList(folder);
    // errno is read straight after CanList, before later calls can change it.
    const int err = errno;
    unreachable_.clear();
    unreachableLasts_ = false;
    if (!reachable_) {
        active_ = false;
        unreachable_ =
            "The source folder " + TextForms::PathExcerpt(folder) + " cannot be reached: " + std::strerror(err);
        unreachableLasts_ = FileSystem::RetryCannotClear(err);
    }
    return reachable_;
}

std::vector<WalkFile>& SourceFolderWalk::Files(const std::string& folder, const std::string& mask) {
    // Start clears listed_, so each walk lists the folder once.
    if (listed_) return files_;
    listed_ = true;
    const std::string nativeFolder = FileSystem::NativePath(folder);
    std::vector<DataFolder::DeadEntry> dead;
    // A folder that cannot be listed counts as empty.
    if (!DataFolder::ListFiles(nativeFolder, listing_, &dead)) listing_.clear();
    dead_.clear();
    // Every variable lists the folder again: a listing as the last one (the
    // same entries in the folder's own order) gives the same files in the
    // same reading order, and the walk's files are made afresh from the last
    // ones.
    if (dead.empty() && filesOf_ == nativeFolder && filesMask_ == mask && listing_ == filesListing_) {
        for (WalkFile& f : files_) {
            WalkFile fresh;
            fresh.name = std::move(f.name);
            fresh.path = std::move(f.path);
            f = std::move(fresh);
        }
        return files_;
    }
    filesListing_ = listing_;
    std::vector<std::string> names = listing_;
    // An empty mask takes every name.
    KeepMatching(names, mask.empty() ? std::string_view("*") : std::string_view(mask), &dead);
    SortDataFiles(names, &dead);
    for (DataFolder::DeadEntry& d : dead) {
        dead_.push_back(DeadFile{d.name, FileSystem::Join(nativeFolder, d.name), std::move(d.reason)});
    }
    files_.clear();
    files_.reserve(names.size());
    for (std::string& name : names) {
        WalkFile f;
        f.path = FileSystem::Join(nativeFolder, name);
        f.name = std::move(name);
        files_.push_back(std::move(f));
    }
    // A listing with dead links is not taken again: they are reported from it.
    filesOf_ = dead.empty() ? nativeFolder : std::string(1, '\0');
    filesMask_ = mask;
    return files_;
}

bool SourceFolderWalk::LookUpFile(WalkFile& wf, const LineLayout& layout, const ReadSettings& st, bool wide,
                                  bool everyLine) {
    // A file already looked at with the same layout keeps its decoded form and text; another
    // layout drops both.
    const bool sameLayout = wf.looked && wf.layout == layout;
    if (!sameLayout) {
        wf.looked = true;
        wf.layout = layout;
        wf.missing = false;
        wf.decoded.reset();
        wf.text.reset();
        wf.columnsKnown = false;
        wf.tags = DecodedTags();
        wf.silent = false;
        DecodeSpec spec;
        spec.layout = layout;
        spec.narrow = !wide;
        bool decodable = true;
        if (!wide) {
            // A narrow decode needs both columns set and at least 1; otherwise nothing is decoded
            // and the text is read.
            decodable = st.tagColumn && st.resultColumn && *st.tagColumn >= 1 && *st.resultColumn >= 1;
            if (decodable) {
                spec.tagColumn = *st.tagColumn;
                spec.valueColumn = *st.resultColumn;
            }
        }
        // `everyLine` skips the decoded form and goes to the text.
        if (!everyLine && decodable) {
            const auto lookup = cache_->GetDecoded(wf.path, spec);
            if (lookup.status == DataFolder::ReadStatus::Missing) {
                wf.missing = true;
                return false;
            }
            if (lookup.status != DataFolder::ReadStatus::Ok) {
                // Any status other than Ok or Missing throws; a missing file only returns false.
                throw DataFileReadError(wf.name, wf.path, lookup.error, lookup.errorNumber);
            }
            wf.decoded = lookup.file;
        }
    }
    if (wf.missing) return false;
    // The decoded form suffices unless every line is wanted.
    if (wf.decoded && !everyLine) return true;
    // Text already fetched is not fetched again.
    return wf.text || LookUpText(wf, layout);
}

bool SourceFolderWalk::LookUpText(WalkFile& wf, const LineLayout& layout) {
    const auto lookup = cache_->Get(wf.path, layout);
    if (lookup.status == DataFolder::ReadStatus::Missing) {
        wf.missing = true;
        return false;
    }
    if (lookup.status != DataFolder::ReadStatus::Ok) {
        throw DataFileReadError(wf.name, wf.path, lookup.error, lookup.errorNumber);
    }
    wf.text = lookup.file;
    return true;
}
