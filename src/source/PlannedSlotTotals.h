#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "import/CommonTypeArrayStat.h"
#include "platform/DataFolder.h"
#include "source/CsvLineParsing.h"
#include "source/EngineHandOver.h"
#include "source/LineDating.h"

class DataFileIndex;
class DecodedDataFile;
struct DecodeSpec;
class ParsedFileCache;

// A data file as a plan read it.
struct PlannedFile {
    std::string name;
    std::string path;
    DataFolder::FileStamp stamp;
    // Not read: the index of the data files showed that none of its lines
    // falls in a window of the plan.
    bool leftAlone = false;
};

// How a plan reads the data folder: the settings a build of the data array
// would read it with.
struct PlanReadSpec {
    std::string folder;  // native path, as the folder walk lists it
    std::string mask;
    bool wide = true;
    LineLayout layout;  // header rows included
    long tagColumn = 0;
    long valueColumn = 0;
    // Reads and decodes the files.
    const ParsedFileCache* files = nullptr;
    // Files decoded at the same time (1: one after the other on the caller's thread).
    unsigned threads = 1;
    // The kept index of the data files, under the settings above; none: every
    // file is read. A file it knows as it is now, in time order, whose lines
    // all miss every window of the plan and whose header names every group's
    // tag is left alone; what the files read show is learnt.
    DataFileIndex* index = nullptr;
    // A file larger than this is read, decoded and folded a piece of about
    // this size at a time (DataFilePieces), never all of it at once.
    static constexpr std::size_t kPieceBytes = std::size_t{8} << 20;
    std::size_t pieceBytes = kPieceBytes;
};

// The slot totals of a facility's numeric reads, folded in one pass over the
// data files: every file is read and decoded once, each group of reads that
// take the same rows the same way (tag, filter, limits, dead band) folds its
// samples into the totals of all its windows while the file is at hand, and
// the file is dropped. The statistics are then taken from the totals; the
// data themselves are not kept.
//
// A plan only stands in for reads it can answer exactly as a build of the
// data array would: the folder's files all decoded without a line kept for
// the line parsers (nothing to report), each group's tag found in every file,
// and every row a new minute after the one before (the array's rows then come
// one by one in time order, and a window's rows are exactly those of its
// minutes). Anything else is left to the ordinary reads.
class PlannedSlotTotals {
public:
    using Totals = CommonTypeArrayStat::Totals;
    using Window = std::pair<DateTime, DateTime>;

    // Takes a read into the plan (its query's tag, filter and settings, and
    // its windows); false when the plan cannot fold it (a tag of another
    // folder or given as a column number, a narrow filter, settings a fold
    // cannot stand in for).
    bool Add(const SourceQuery& query, const std::vector<Window>& windows, bool wide);
    std::size_t GroupCount() const { return groups_.size(); }

    // The one pass. False when the files cannot be folded exactly (see
    // above) or could not be read: the plan then answers nothing. Throws
    // nothing.
    bool Fold(const PlanReadSpec& spec);

    struct Group;
    // The group of reads the query belongs to (its tag, filter and
    // settings); null when the plan holds none.
    const Group* GroupOf(const SourceQuery& query) const;
    // The folded totals of a window of the group; null when it has none.
    // `hint` is where to look first (the window after the last one found:
    // a variable asks for its windows in order) and is moved on.
    static const Totals* Find(const Group& group, DateTime start, DateTime end, std::size_t& hint);

    const std::vector<PlannedFile>& Files() const { return files_; }
    // The time stamp of the folder when Fold listed it, when it had settled
    // (DataFileIndex::kSettleSeconds before) and the listing had no link to
    // no file: while the folder's stamp is this, its entries are those
    // listed. None otherwise.
    const std::optional<DataFolder::FileStamp>& SettledFolderStamp() const { return folderStamp_; }

    struct Group {
        std::string tag;
        std::string filterTag;
        CommonTypeArrayStat::SampleFold fold;
        // The fields of the totals that the group's reads take
        // (CommonTypeArrayStat::TotalsReadBy); the others are not kept.
        std::uint32_t fieldMask = 0;
        // Windows by start (then end), each once: the start as seconds from
        // `base`, and the length in seconds, one of `lengths` (a few: slots
        // of one or two sizes). The starts come in runs at a fixed step:
        // run r takes the windows from runs[r].from to the next run's, the
        // kth of them starting at runs[r].start + k * runs[r].step.
        std::int64_t base = 0;
        struct StartRun {
            std::size_t from;
            std::int64_t start;
            std::int64_t step;
        };
        std::vector<StartRun> runs;
        std::size_t count = 0;
        std::vector<std::uint8_t> lengthOf;
        std::vector<std::int32_t> lengths;
        // The windows (start from `base`, length) as Add takes them, until Prepare.
        std::vector<std::pair<std::int32_t, std::int32_t>> added;
        // The totals of the windows, kept once the sweep has passed them:
        // the samples, and the fields taken in the order of their bits
        // (`fieldCount` a window). A window never met has none. The
        // samples are 16-bit where no window is long enough for more rows
        // (the rows folded are a minute apart at least).
        bool fewSamples = true;
        std::vector<std::uint16_t> samples16;
        std::vector<std::int32_t> samples32;
        std::vector<double> kept;
        std::size_t fieldCount = 0;
        // The sweep over the rows in time order: the next window to open
        // and its start, the windows open, with their ends and running totals.
        std::size_t next = 0;
        std::int64_t nextStart = 0;
        struct Open {
            std::size_t window;
            std::int64_t end;
            Totals totals;
        };
        std::vector<Open> open;
        std::int64_t lastMinute = 0;
        bool anyRow = false;
        // What Find hands out.
        mutable Totals found;

        explicit Group(CommonTypeArrayStat::SampleFold f) : fold(std::move(f)) {}
        std::size_t Count() const { return count; }
        // The start from `base`.
        std::int64_t Offset(std::size_t w) const {
            const auto r = std::upper_bound(runs.begin(), runs.end(), w,
                                            [](std::size_t i, const StartRun& run) { return i < run.from; }) -
                           1;
            return r->start + static_cast<std::int64_t>(w - r->from) * r->step;
        }
        std::int64_t Start(std::size_t w) const { return base + Offset(w); }
        std::int64_t End(std::size_t w) const { return Start(w) + lengths[lengthOf[w]]; }
        // Whether the kept fields answer a read of the statistic.
        bool Answers(std::string_view sourceStatistic) const;
        // The windows added, in order; false when there are too many lengths.
        bool Prepare();
        void Take(std::int64_t minute, double value, const std::optional<double>& filter);
        void TakeColumn(const DecodedDataFile& f, std::size_t cellColumn);
        // The group's rows of a wide file; false when the file lacks its tag.
        bool FoldWide(const DecodedDataFile& f, std::string_view header, const std::vector<FieldSpan>& fields);
        // Opens the next window.
        void OpenNext();
        // Keeps the totals of an open window (the `i`th) and closes it.
        void Close(std::size_t i);
        // After the last row: keeps the totals of the windows still open.
        void Finish();
    };

private:
    static std::string GroupKey(const SourceQuery& query);
    // Whether the file can be left alone (PlanReadSpec::index); its stamp
    // as looked at goes to `file`.
    // `named` remembers, per header of the index, whether it names every
    // group's tag: the files of a folder mostly share one.
    bool LeftAlone(const PlanReadSpec& spec, PlannedFile& file,
                   const std::vector<std::pair<std::int64_t, std::int64_t>>& span,
                   std::unordered_map<std::uint32_t, bool>& named) const;
    // The minutes the windows of every group take, as runs [first, last]
    // (seconds, both ends included) in time order.
    std::vector<std::pair<std::int64_t, std::int64_t>> Span() const;
    // `header`: the file's first header line (a later piece has none).
    bool FoldWide(const DecodedDataFile& f, std::string_view header);
    // A file larger than a piece, read and folded piece by piece; `fold`
    // false: the plan failed already, the file is only learnt by the index.
    // False when it cannot be folded exactly as the whole file decoded at
    // once; `whole` set when it must be read whole instead (UTF-16 text).
    bool FoldPieces(const PlanReadSpec& spec, const DecodeSpec& decode, PlannedFile& file, bool fold, bool& whole);
    bool FoldNarrow(const DecodedDataFile& f);
    bool EveryGroup(const std::function<bool(Group&)>& fold);

    std::unordered_map<std::string, std::unique_ptr<Group>> groups_;
    std::vector<Group*> order_;
    unsigned threads_ = 1;
    std::vector<PlannedFile> files_;
    std::optional<DataFolder::FileStamp> folderStamp_;
    std::int64_t lastLineMinute_ = 0;
    bool anyLine_ = false;
};
