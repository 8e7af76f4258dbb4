#include "source/PlannedSlotTotals.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <future>
#include <iterator>
#include <limits>
#include <map>

#include "base/TextForms.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "source/CsvLineParsing.h"
#include "source/DataFileIndex.h"
#include "source/DataFilePieces.h"
#include "source/DataFileText.h"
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
    // Larger than a piece: read and decoded in pieces where it is folded.
    bool inPieces = false;
    std::shared_ptr<const DecodedDataFile> file;
};

std::shared_ptr<const DecodedDataFile> DecodePiece(const std::string& text, const DecodeSpec& spec,
                                                   bool first) noexcept {
    try {
        if (first) return DecodedDataFile::Decode(text, spec);
        return DecodedDataFile::DecodeLaterPiece(text, spec);
    } catch (...) {
        return nullptr;
    }
}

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
    // Windows are held as 32-bit offsets from the group's first start: one
    // that does not fit is left to the ordinary reads.
    const bool kept = it != groups_.end() && !it->second->added.empty();
    const std::int64_t base = kept ? it->second->base : windows.empty() ? 0 : windows.front().first.seconds();
    auto fits = [](std::int64_t v) {
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    };
    for (const Window& w : windows) {
        if (!fits(w.first.seconds() - base) || !fits(w.second.seconds() - w.first.seconds())) return false;
    }
    if (it == groups_.end()) {
        auto group = std::make_unique<Group>(std::move(fold));
        group->tag = query.sourceTag;
        group->filterTag = query.filterTag;
        group->base = base;
        it = groups_.emplace(key, std::move(group)).first;
    }
    Group& g = *it->second;
    g.base = base;
    g.fieldMask |= CommonTypeArrayStat::TotalsReadBy(query.sourceStatistic);
    // Grown by a quarter at least, not doubled: the reads of a group are few
    // and what is reserved stays until Prepare.
    if (const std::size_t need = g.added.size() + windows.size(); need > g.added.capacity())
        g.added.reserve(std::max(need, g.added.capacity() + g.added.capacity() / 4));
    for (const Window& w : windows) {
        g.added.emplace_back(static_cast<std::int32_t>(w.first.seconds() - base),
                             static_cast<std::int32_t>(w.second.seconds() - w.first.seconds()));
    }
    return true;
}

bool PlannedSlotTotals::Group::Answers(std::string_view sourceStatistic) const {
    return (CommonTypeArrayStat::TotalsReadBy(sourceStatistic) & ~fieldMask) == 0;
}

bool PlannedSlotTotals::Group::Prepare() {
    // The same start sorts by the length as it would by the end.
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    const std::size_t n = added.size();
    runs.clear();
    lengthOf.clear();
    lengths.clear();
    lengthOf.reserve(n);
    std::int64_t longest = 0;
    for (const auto& [start, length] : added) {
        auto known = std::find(lengths.begin(), lengths.end(), length);
        if (known == lengths.end()) {
            if (lengths.size() > std::numeric_limits<std::uint8_t>::max()) return false;
            lengths.push_back(length);
            known = lengths.end() - 1;
        }
        const std::size_t i = lengthOf.size();
        // A window the last run does not step to starts a run of its own.
        bool onRun = false;
        if (!runs.empty()) {
            StartRun& r = runs.back();
            if (i - r.from == 1) r.step = start - r.start;
            onRun = start == r.start + static_cast<std::int64_t>(i - r.from) * r.step;
        }
        if (!onRun) runs.push_back(StartRun{i, start, 0});
        lengthOf.push_back(static_cast<std::uint8_t>(known - lengths.begin()));
        longest = std::max<std::int64_t>(longest, length);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>>().swap(added);
    runs.shrink_to_fit();
    count = n;
    fewSamples = longest / 60 + 1 <= std::numeric_limits<std::uint16_t>::max();
    samples16.assign(fewSamples ? n : 0, 0);
    samples32.assign(fewSamples ? 0 : n, 0);
    fieldCount = static_cast<std::size_t>(std::popcount(fieldMask));
    kept.assign(n * fieldCount, 0.0);
    next = 0;
    nextStart = n > 0 ? Start(0) : 0;
    open.clear();
    return true;
}

namespace {

// The fields of Totals in the order of their bits.
constexpr double CommonTypeArrayStat::Totals::*kFields[] = {
    &CommonTypeArrayStat::Totals::sum,
    &CommonTypeArrayStat::Totals::first,
    &CommonTypeArrayStat::Totals::last,
    &CommonTypeArrayStat::Totals::minimum,
    &CommonTypeArrayStat::Totals::maximum,
    &CommonTypeArrayStat::Totals::inventory,
    &CommonTypeArrayStat::Totals::aboveThreshold,
    &CommonTypeArrayStat::Totals::belowThreshold,
    &CommonTypeArrayStat::Totals::atThreshold,
};
static_assert(std::size(kFields) == std::bit_width(std::uint32_t{CommonTypeArrayStat::kEveryField}));

}  // namespace

void PlannedSlotTotals::Group::Close(std::size_t i) {
    const std::size_t w = open[i].window;
    const Totals& t = open[i].totals;
    if (fewSamples)
        samples16[w] = static_cast<std::uint16_t>(t.samples);
    else
        samples32[w] = t.samples;
    double* out = kept.data() + w * fieldCount;
    for (std::size_t f = 0; f < std::size(kFields); ++f) {
        if (fieldMask & (1u << f)) *out++ = t.*kFields[f];
    }
    open[i] = open.back();
    open.pop_back();
}

void PlannedSlotTotals::Group::OpenNext() {
    open.push_back(Open{next, End(next), Totals{}});
    if (++next < count) nextStart = Start(next);
}

void PlannedSlotTotals::Group::Finish() {
    while (!open.empty()) Close(open.size() - 1);
    open.shrink_to_fit();
}

// A row of the group's tag, rows coming in time order: into every window
// that holds its minute.
inline void PlannedSlotTotals::Group::Take(std::int64_t minute, double value, const std::optional<double>& filter) {
    while (next < count && nextStart <= minute) OpenNext();
    for (std::size_t i = 0; i < open.size();) {
        if (open[i].end <= minute) {
            Close(i);
            continue;
        }
        fold.Add(open[i].totals, value, filter);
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
    while (next < count && nextStart <= fileLast) OpenNext();
    const std::span<const double> cells = f.ColumnCells(cellColumn);
    for (std::size_t i = 0; i < open.size();) {
        const std::size_t w = open[i].window;
        const std::int64_t end = open[i].end;
        const std::uint32_t from = f.FirstLineFrom(Start(w));
        const std::uint32_t to = f.FirstLineFrom(end);
        if (from < to) fold.AddNumbers(open[i].totals, cells.subspan(from - first, to - from));
        if (end <= fileLast + 1) {
            // Ends within this file: the later files hold none of its minutes.
            Close(i);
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
            if (!group->Prepare()) {
                groups_.clear();
                return false;
            }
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
            const auto size = DataFolder::StampOf(path);
            if (size && size->size > spec.pieceBytes) {
                std::promise<DecodedRead> later;
                DecodedRead r;
                r.inPieces = true;
                later.set_value(r);
                pending.push_back(later.get_future());
            } else if (ahead <= 1) {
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
            if (read.inPieces) {
                bool whole = false;
                const bool folded = FoldPieces(spec, decode, files_[i], ok, whole);
                if (!whole) {
                    ok = ok && folded;
                    continue;
                }
                // Not text that can be cut at its line ends as it is read (UTF-16).
                read = ReadAndDecode(spec.files, files_[i].path, decode);
            }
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
            ok = spec.wide ? FoldWide(f, f.HeaderCount() > 0 ? f.HeaderText(0) : std::string_view()) : FoldNarrow(f);
        }
        if (!ok) {
            groups_.clear();
            return false;
        }
        for (Group* g : order_) g->Finish();
        return true;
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
        for (std::size_t i = 0; i < g->Count(); ++i) {
            const std::pair<std::int64_t, std::int64_t> w(g->Start(i), g->End(i));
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

bool PlannedSlotTotals::FoldPieces(const PlanReadSpec& spec, const DecodeSpec& decode, PlannedFile& file, bool fold,
                                   bool& whole) {
    DataFilePieces pieces(file.path, spec.pieceBytes);
    const std::size_t ahead = std::max(1u, spec.threads);
    std::deque<std::future<std::shared_ptr<const DecodedDataFile>>> pending;
    bool firstStarted = false;
    // Reads the next piece and starts its decode; false when there is none.
    auto startNext = [&] {
        std::string text;
        if (!pieces.Next(text)) return false;
        const bool first = !firstStarted;
        firstStarted = true;
        if (first && HasUtf16Mark(text)) {
            whole = true;
            return false;
        }
        if (ahead <= 1) {
            std::promise<std::shared_ptr<const DecodedDataFile>> done;
            done.set_value(DecodePiece(text, decode, first));
            pending.push_back(done.get_future());
        } else {
            const Signals::NoSignalsForNewThreads quiet;
            pending.push_back(std::async(std::launch::async, [piece = std::move(text), &decode, first] {
                return DecodePiece(piece, decode, first);
            }));
        }
        return true;
    };
    // What the whole file would have shown decoded at once.
    DatedLines dated;
    std::string header;
    std::uint64_t lines = 0;
    std::uint64_t dataLines = 0;
    std::map<std::uint32_t, std::size_t> counts;  // dated data lines by field count
    bool decoded = true;
    bool ok = fold;
    bool firstSeen = false;
    for (;;) {
        while (pending.size() < ahead && !whole && startNext()) {
        }
        if (whole) return false;
        if (pending.empty()) break;
        const std::shared_ptr<const DecodedDataFile> piece = pending.front().get();
        pending.pop_front();
        if (!piece) {
            decoded = false;
            continue;
        }
        const DecodedDataFile& f = *piece;
        if (!firstSeen) {
            firstSeen = true;
            if (f.HeaderCount() > 0) header.assign(f.HeaderText(0));
            // Header rows that run on into the next piece: not read this way.
            if (f.LineCount() < spec.layout.headerRows && (!pending.empty() || !pieces.Done())) decoded = false;
        }
        lines += f.LineCount();
        dataLines += f.LineCount() - f.FirstData();
        dated.Take(f.Dated());
        for (const auto& [fields, number] : f.FieldCounts()) counts[fields] += number;
        if (!ok || !decoded) continue;
        if (!f.KeptLines().empty() || !f.TextNote().empty()) {
            ok = false;
            continue;
        }
        if (f.LineCount() <= f.FirstData()) continue;  // header rows only
        ok = spec.wide ? FoldWide(f, header) : FoldNarrow(f);
    }
    const DataFolder::BlockReader& reader = pieces.Reader();
    if (reader.Status() != DataFolder::ReadStatus::Ok || !decoded) return false;
    if (spec.index) spec.index->Learn(file.path, reader.Stamp(), reader.ReadAtNs(), dated, header);
    if (!ok || lines <= spec.layout.headerRows) return false;
    if (spec.wide) {
        // The width the whole file would be held at, and no line kept for
        // having fewer fields; every group's columns within it.
        const DecodedDataFile::FieldCountList list(counts.begin(), counts.end());
        std::size_t datedLines = 0;
        for (const auto& c : list) datedLines += c.second;
        const std::size_t allocated =
            list.empty()
                ? 0
                : std::min<std::size_t>(list.back().first, DecodedDataFile::WidthLimit(reader.Stamp().size, dataLines));
        const std::size_t width = DecodedDataFile::HeldWidth(list, datedLines, allocated);
        if (!list.empty() && list.front().first < width) return false;
        std::vector<FieldSpan> fields;
        SplitCsvFields(header, spec.layout.separator, fields);
        const auto held = static_cast<long>(width);
        for (const Group* g : order_) {
            const long column = HeaderColumn(header, fields, g->tag);
            if (column < 1 || column > held) return false;
            if (!g->filterTag.empty() && HeaderColumn(header, fields, g->filterTag) > held) return false;
        }
    }
    file.stamp = reader.Stamp();
    return true;
}

bool PlannedSlotTotals::FoldWide(const DecodedDataFile& f, std::string_view header) {
    const std::uint32_t first = f.FirstData();
    const std::uint32_t lines = f.LineCount();
    // Every line a new minute after the one before, across the files.
    for (std::uint32_t line = first; line < lines; ++line) {
        const std::int64_t m = f.Minute(line);
        if (anyLine_ && m <= lastLineMinute_) return false;
        lastLineMinute_ = m;
        anyLine_ = true;
    }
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
    if (next >= Count() && open.empty()) return true;  // every window is behind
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
    const std::int64_t from = start.seconds() - group.base;
    const std::int64_t length = end.seconds() - start.seconds();
    if (from < std::numeric_limits<std::int32_t>::min() || from > std::numeric_limits<std::int32_t>::max() ||
        length < std::numeric_limits<std::int32_t>::min() || length > std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    auto is = [&](std::size_t j) { return group.Offset(j) == from && group.lengths[group.lengthOf[j]] == length; };
    std::size_t i = hint;
    if (i >= group.Count() || !is(i)) {
        // Windows of one start come by length.
        std::size_t lo = 0, hi = group.Count();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (group.Offset(mid) < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        i = lo;
        while (i < group.Count() && group.Offset(i) == from && group.lengths[group.lengthOf[i]] < length) ++i;
        if (i >= group.Count() || !is(i)) return nullptr;
    }
    hint = i + 1;
    Totals& t = group.found;
    t = Totals{};
    t.samples = group.fewSamples ? group.samples16[i] : group.samples32[i];
    const double* in = group.kept.data() + i * group.fieldCount;
    for (std::size_t f = 0; f < std::size(kFields); ++f) {
        if (group.fieldMask & (1u << f)) t.*kFields[f] = *in++;
    }
    return &t;
}
