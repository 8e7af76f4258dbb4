#include "source/PlannedSlotTotals.h"

#include <algorithm>
#include <deque>
#include <future>

#include "base/TextForms.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "source/CsvLineParsing.h"
#include "source/DataFileIndex.h"
#include "source/DecodedDataFile.h"
#include "source/ParsedFileCache.h"
#include "source/SourceFiles.h"

namespace {

// 1-based column of a tag named in the header, -1 when none.
long HeaderColumn(std::string_view header, const std::vector<FieldSpan>& fields, const std::string& tag) {
    const long i = FieldNamed(header, fields, tag);
    return i < 0 ? -1 : i + 1;
}

// A file read and decoded, or why not.
struct DecodedRead {
    bool ok = false;
    std::shared_ptr<const DecodedDataFile> file;
};

DecodedRead ReadAndDecode(const ParsedFileCache* files, const std::string& path, const DecodeSpec& spec) noexcept {
    DecodedRead out;
    try {
        ParsedFileCache::DecodedLookup lookup = files->DecodeUncached(path, spec);
        out.ok = lookup.status == DataFolder::ReadStatus::Ok && lookup.file != nullptr;
        out.file = std::move(lookup.file);
    } catch (...) {
        out.ok = false;
    }
    return out;
}

}  // namespace

std::string PlannedSlotTotals::GroupKey(const SourceQuery& query) {
    return query.sourceTag + '\n' + query.filterTag + '\n' + EngineHandOver::SampleFoldOf(query).Key();
}

bool PlannedSlotTotals::Add(const SourceQuery& query, const std::vector<Window>& windows, bool wide) {
    if (query.sourceTag.empty()) return false;
    // A tag given as a column number is not looked up by name; a narrow
    // filter merges the lines of two tags into one row.
    if (wide && TextForms::IsNumeric(query.sourceTag)) return false;
    if (wide && TextForms::IsNumeric(query.filterTag)) return false;
    if (!wide && !query.filterTag.empty()) return false;
    CommonTypeArrayStat::SampleFold fold = EngineHandOver::SampleFoldOf(query);
    if (!fold.Usable()) return false;
    const std::string key = query.sourceTag + '\n' + query.filterTag + '\n' + fold.Key();
    auto it = groups_.find(key);
    if (it == groups_.end()) {
        auto group = std::make_unique<Group>(std::move(fold));
        group->tag = query.sourceTag;
        group->filterTag = query.filterTag;
        it = groups_.emplace(key, std::move(group)).first;
    }
    for (const Window& w : windows) it->second->windows.emplace_back(w.first.seconds(), w.second.seconds());
    return true;
}

void PlannedSlotTotals::Group::Prepare() {
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    totals.assign(windows.size(), Totals{});
}

// A row of the group's tag, rows coming in time order: into every window
// that holds its minute.
inline void PlannedSlotTotals::Group::Take(std::int64_t minute, double value, const std::optional<double>& filter) {
    while (next < windows.size() && windows[next].first <= minute) open.push_back(next++);
    for (std::size_t i = 0; i < open.size();) {
        const std::size_t w = open[i];
        if (windows[w].second <= minute) {
            open[i] = open.back();
            open.pop_back();
            continue;
        }
        fold.Add(totals[w], value, filter);
        ++i;
    }
}

// The whole column of a file whose lines are minutes in time order and
// whose cells are numbers or blanks: each window takes its run of lines at
// once.
void PlannedSlotTotals::Group::TakeColumn(const DecodedDataFile& f, std::size_t cellColumn) {
    const std::uint32_t first = f.FirstData();
    const std::uint32_t lines = f.LineCount();
    if (first >= lines) return;
    const std::int64_t fileLast = f.Minute(lines - 1);
    while (next < windows.size() && windows[next].first <= fileLast) open.push_back(next++);
    const std::span<const double> cells = f.ColumnCells(cellColumn);
    for (std::size_t i = 0; i < open.size();) {
        const std::size_t w = open[i];
        const std::uint32_t from = f.FirstLineFrom(windows[w].first);
        const std::uint32_t to = f.FirstLineFrom(windows[w].second);
        if (from < to) fold.AddNumbers(totals[w], cells.subspan(from - first, to - from));
        if (windows[w].second <= fileLast + 1) {
            // Ends within this file: the later files hold none of its minutes.
            open[i] = open.back();
            open.pop_back();
            continue;
        }
        ++i;
    }
}

bool PlannedSlotTotals::Fold(const PlanReadSpec& spec) {
    try {
        files_.clear();
        order_.clear();
        for (auto& [key, group] : groups_) {
            group->Prepare();
            order_.push_back(group.get());
        }
        threads_ = spec.threads;
        folderStamp_.reset();
        const auto folderBefore = DataFolder::StampOf(spec.folder);
        const std::int64_t listedAt = ZonedNow().unixSeconds;
        std::vector<DataFolder::DeadEntry> dead;
        const auto names = ListDataFiles(spec.folder, spec.mask.empty() ? std::string_view("*") : spec.mask, &dead);
        if (!names || !spec.files) return false;
        // The folder's entries change its time stamp: one settled before the
        // listing, and unchanged after it, tells later that they are still
        // those listed (a listing with links to no file is made again, which
        // reports them).
        if (folderBefore && dead.empty() &&
            folderBefore->modifiedNs < (listedAt - DataFileIndex::kSettleSeconds) * 1000000000LL &&
            DataFolder::StampOf(spec.folder) == folderBefore) {
            folderStamp_ = folderBefore;
        }
        DecodeSpec decode;
        decode.layout = spec.layout;
        decode.narrow = !spec.wide;
        if (!spec.wide) {
            decode.tagColumn = spec.tagColumn;
            decode.valueColumn = spec.valueColumn;
        }
        for (const std::string& name : *names) {
            PlannedFile pf;
            pf.path = FileSystem::Join(spec.folder, name);
            pf.name = name;
            files_.push_back(std::move(pf));
        }
        std::vector<std::size_t> toRead;
        if (spec.index) {
            const std::vector<std::pair<std::int64_t, std::int64_t>> span = Span();
            std::unordered_map<std::uint32_t, bool> named;
            for (std::size_t i = 0; i < files_.size(); ++i) {
                files_[i].leftAlone = LeftAlone(spec, files_[i], span, named);
                if (!files_[i].leftAlone) toRead.push_back(i);
            }
        } else {
            for (std::size_t i = 0; i < files_.size(); ++i) toRead.push_back(i);
        }
        // Files are decoded ahead on other threads, at most `threads` at a
        // time, and folded here one after the other in the folder's order:
        // the totals take the rows in the order a build of the array would.
        const std::size_t ahead = std::max(1u, spec.threads);
        std::deque<std::future<DecodedRead>> pending;
        std::size_t started = 0;
        auto start = [&] {
            const std::string path = files_[toRead[started]].path;
            if (ahead <= 1) {
                std::promise<DecodedRead> done;
                done.set_value(ReadAndDecode(spec.files, path, decode));
                pending.push_back(done.get_future());
            } else {
                const Signals::NoSignalsForNewThreads quiet;
                pending.push_back(std::async(std::launch::async, ReadAndDecode, spec.files, path, decode));
            }
            ++started;
        };
        bool ok = true;
        for (std::size_t k = 0; k < toRead.size(); ++k) {
            while (started < toRead.size() && started < k + ahead) start();
            DecodedRead read = pending.front().get();
            pending.pop_front();
            const std::size_t i = toRead[k];
            if (read.ok && spec.index) spec.index->Learn(files_[i].path, *read.file);
            if (!ok) continue;  // only waits for the decodes in flight
            if (!read.ok) {
                ok = false;
                continue;
            }
            files_[i].stamp = read.file->Stamp();
            const DecodedDataFile& f = *read.file;
            // Files a build would pass over (empty, a header only), read in
            // part as text (lines to report) or report (bytes that are no
            // text) are left to the ordinary reads.
            if (f.LineCount() <= spec.layout.headerRows || !f.KeptLines().empty() || !f.TextNote().empty()) {
                ok = false;
                continue;
            }
            ok = spec.wide ? FoldWide(f) : FoldNarrow(f);
        }
        if (!ok) groups_.clear();
        return ok;
    } catch (...) {
        groups_.clear();
        return false;
    }
}

std::vector<std::pair<std::int64_t, std::int64_t>> PlannedSlotTotals::Span() const {
    // Each group's windows are in order: runs of windows that meet or touch
    // are joined group by group first, so that few remain to sort.
    std::vector<std::pair<std::int64_t, std::int64_t>> all;
    for (const Group* g : order_) {
        const std::size_t from = all.size();
        for (const auto& w : g->windows) {
            if (all.size() > from && w.first <= all.back().second) {
                all.back().second = std::max(all.back().second, w.second);
            } else {
                all.push_back(w);
            }
        }
    }
    std::sort(all.begin(), all.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> span;
    for (const auto& w : all) {
        if (!span.empty() && w.first <= span.back().second)
            span.back().second = std::max(span.back().second, w.second);
        else
            span.push_back(w);
    }
    return span;
}

bool PlannedSlotTotals::LeftAlone(const PlanReadSpec& spec, PlannedFile& file,
                                  const std::vector<std::pair<std::int64_t, std::int64_t>>& span,
                                  std::unordered_map<std::uint32_t, bool>& named) const {
    const auto stamp = DataFolder::StampOf(file.path);
    if (!stamp) return false;
    const DataFileIndex::Entry* e = spec.index->Find(file.path, *stamp);
    if (!e || !e->inTimeOrder) return false;
    // A window's end counts: a build of the array for the window reads the
    // line of that minute too.
    const auto meets = std::lower_bound(span.begin(), span.end(), e->first,
                                        [](const auto& w, std::int64_t minute) { return w.second < minute; });
    if (meets != span.end() && meets->first <= e->last) return false;
    if (spec.wide) {
        // A file without a group's tag fails the fold: the group's reads
        // report it.
        auto [known, every] = named.try_emplace(e->header, true);
        if (every) {
            const std::string_view header = spec.index->Header(*e);
            std::vector<FieldSpan> fields;
            SplitCsvFields(header, spec.layout.separator, fields);
            for (const Group* g : order_) {
                if (HeaderColumn(header, fields, g->tag) < 1) {
                    known->second = false;
                    break;
                }
            }
        }
        if (!known->second) return false;
    }
    file.stamp = *stamp;
    return true;
}

bool PlannedSlotTotals::FoldWide(const DecodedDataFile& f) {
    const std::uint32_t first = f.FirstData();
    const std::uint32_t lines = f.LineCount();
    // Every line a new minute after the one before, across the files.
    for (std::uint32_t line = first; line < lines; ++line) {
        const std::int64_t m = f.Minute(line);
        if (anyLine_ && m <= lastLineMinute_) return false;
        lastLineMinute_ = m;
        anyLine_ = true;
    }
    const std::string_view header = f.HeaderCount() > 0 ? f.HeaderText(0) : std::string_view();
    std::vector<FieldSpan> fields;
    SplitCsvFields(header, f.Spec().layout.separator, fields);
    return EveryGroup([&](Group& g) { return g.FoldWide(f, header, fields); });
}

bool PlannedSlotTotals::Group::FoldWide(const DecodedDataFile& f, std::string_view header,
                                        const std::vector<FieldSpan>& fields) {
    const std::uint32_t first = f.FirstData();
    const std::uint32_t lines = f.LineCount();
    const auto width = static_cast<long>(f.Width());
    const long column = HeaderColumn(header, fields, tag);
    // A file without the tag is reported by every read of it.
    if (column < 1 || column > width) return false;
    const long filterColumn = filterTag.empty() ? -1 : HeaderColumn(header, fields, filterTag);
    if (filterColumn > width) return false;
    const auto cells = static_cast<std::size_t>(column - 1);
    const bool withFilter = filterColumn >= 1;
    const auto filterIndex = static_cast<std::size_t>(withFilter ? filterColumn - 1 : 0);
    if (next >= windows.size() && open.empty()) return true;  // every window is behind
    if (!withFilter && !f.ColumnHasText(cells)) {
        TakeColumn(f, cells);
        return true;
    }
    for (std::uint32_t line = first; line < lines; ++line) {
        if (f.CellBlank(cells, line)) continue;
        const DecodedDataFile::Cell cell = f.CellAt(cells, line);
        double v = cell.number;
        if (cell.kind != DecodedDataFile::Cell::Kind::Number) {
            const auto n = TextForms::ParseNumber(cell.text);
            if (!n) continue;  // a text: no sample of a numeric statistic
            v = *n;
        }
        std::optional<double> filter;
        if (withFilter) {
            const DecodedDataFile::Cell fc = f.CellAt(filterIndex, line);
            if (fc.kind == DecodedDataFile::Cell::Kind::Number)
                filter = fc.number;
            else
                filter = TextForms::ParseNumber(fc.text);
        }
        Take(f.Minute(line), v, filter);
    }
    return true;
}

bool PlannedSlotTotals::FoldNarrow(const DecodedDataFile& f) {
    return EveryGroup([&](Group& g) {
        const DecodedDataFile::TagSeries* series = f.Series(g.tag);
        if (!series) return true;
        for (const DecodedDataFile::TagEntry& e : series->entries) {
            const std::int64_t m = f.MinuteOf(e);
            // A minute met again would update the row of its first line.
            if (g.anyRow && m <= g.lastMinute) return false;
            g.lastMinute = m;
            g.anyRow = true;
            g.Take(m, e.value, std::nullopt);
        }
        return true;
    });
}

// The groups are independent of each other: with more than one thread the
// second half is folded on another thread meanwhile.
bool PlannedSlotTotals::EveryGroup(const std::function<bool(Group&)>& fold) {
    const std::size_t n = order_.size();
    auto range = [&](std::size_t from, std::size_t to) {
        bool ok = true;
        for (std::size_t i = from; i < to && ok; ++i) ok = fold(*order_[i]);
        return ok;
    };
    if (threads_ <= 1 || n < 2) return range(0, n);
    std::future<bool> other;
    {
        const Signals::NoSignalsForNewThreads quiet;
        other = std::async(std::launch::async, range, n / 2, n);
    }
    const bool here = range(0, n / 2);
    return other.get() && here;
}

const PlannedSlotTotals::Group* PlannedSlotTotals::GroupOf(const SourceQuery& query) const {
    const auto it = groups_.find(GroupKey(query));
    return it == groups_.end() ? nullptr : it->second.get();
}

const PlannedSlotTotals::Totals* PlannedSlotTotals::Find(const Group& group, DateTime start, DateTime end,
                                                         std::size_t& hint) {
    const std::pair<std::int64_t, std::int64_t> w(start.seconds(), end.seconds());
    std::size_t i = hint;
    if (i >= group.windows.size() || group.windows[i] != w) {
        const auto it = std::lower_bound(group.windows.begin(), group.windows.end(), w);
        if (it == group.windows.end() || *it != w) return nullptr;
        i = static_cast<std::size_t>(it - group.windows.begin());
    }
    hint = i + 1;
    return &group.totals[i];
}
