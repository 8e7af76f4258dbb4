#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/ImportSource.h"
#include "source/CsvLineParsing.h"
#include "source/DecodedDataFile.h"
#include "source/ParsedFileCache.h"
#include "import/TagFilterRow.h"

class CommonTypeArrayStat;
struct ProcessWide;

// The collector's data source: statistic S of SCADA tag T over the window
// StartDate <= time < enddate, answered from the CSV data files of the
// configured folder. The import run drives it facility by facility, variable
// by variable and slot by slot (see IImportSource).
//
// Data files are read through a ParsedFileCache: each file is decoded once
// while it stays unchanged (its numbers converted, its text dropped), and
// every build of a variable's data array reuses it. Pass the same cache to
// every source object of an import (or keep one for the process) so that
// variables share it; without one the object keeps a cache of its own.
class CustomSource : public IImportSource {
public:
    explicit CustomSource(ProcessWide& pw, std::shared_ptr<ParsedFileCache> cache = nullptr);
    // Runs the archive and removal of old data files once more.
    ~CustomSource() override;
    CustomSource(const CustomSource&) = delete;
    CustomSource& operator=(const CustomSource&) = delete;

    // ---- settings -----------------------------------------------------------
    void StartDate(DateTime d) override { startDate_ = d; }
    DateTime StartDate() const { return startDate_; }
    void enddate(DateTime d) override { endDate_ = d; }
    DateTime enddate() const { return endDate_; }
    // A tag FOLDER@@TAG reads the files of subfolder FOLDER of the source folder.
    void SourceTag(const std::string& tag) override;
    const std::string& SourceTag() const { return sourceTag_; }
    // Stored upper-cased.
    void SourceStatistic(const std::string& statistic) override;
    const std::string& SourceStatistic() const { return sourceStatistic_; }
    // A folder prefix is dropped: filter tags are looked up in the source tag's files.
    void FilterTag(const std::string& tag) override;
    const std::string& FilterTag() const { return filterTag_; }
    void FilterOp(const std::string& op) override { filterOp_ = op; }
    void FilterValue(const std::string& value) override { filterValue_ = value; }
    void HighRangeFilter(const LooseValue& v) override { highRange_ = v; }
    void LowRangeFilter(const LooseValue& v) override { lowRange_ = v; }
    void DeadBand(const LooseValue& v) override { deadBand_ = v; }

    // ---- the import's calls -------------------------------------------------
    void PrepareForNextVariable() override;
    // The offsets are not used.
    void PrepareForNextFacility(double collectorOffset, double dispatcherOffset, double interfaceOffset) override;
    bool Validate() override;
    // Reads the data files for the current window once; value requests then
    // use the in-memory array. False when the array could not be built.
    bool CacheFill(bool& executionErrorOccured) override;
    // Number (or 32-bit count) or Null; empty (neither) with
    // `executionErrorOccured` when the source folder cannot be reached.
    LooseValue GetDoubleResult(bool& executionErrorOccured) override;
    // Text or Null; empty with `executionErrorOccured` as above.
    LooseValue GetTextResult(bool& executionErrorOccured) override;
    void DestroyConnection() override {}
    std::string LogCustomSourceQuery() override;
    std::string GenerateSourceConnString(bool maskPassword);
    // Sets `facilNextStartTime` to the last data date as "mm/dd/yyyy"; the
    // result is always the zero date.
    DateTime GetCustomLastRunDate(LooseValue& facilNextStartTime);
    // Facility end: archives and removes old files, then answers whether the
    // facility produced no numeric value (its last run must not move).
    bool HoldLastRunDate() override;

    // ---- data file parsing --------------------------------------------------
    int ParseCSV01(std::string_view expression, std::vector<std::string>& asValues, std::string_view strSeparator) const;
    // 1-based column of `tag` in the header line (wide format: by name or as
    // a column number; narrow format: the configured tag column); -1 when
    // not found.
    long GetColumnNumber(const std::string& tag, std::string_view headerLine);
    // One data line into the data array, with the settings read now.
    void BuildDataArrayWide(std::string_view line, long sourceColumn, long filterColumn, bool& stop, bool& ok);
    void BuildDataArrayNarrow(std::string_view line, long tagColumn, long valueColumn, bool& ok);
    // True when no record has the time `t`; otherwise false with its index.
    bool FindDateIndex(DateTime t, long& index) const;
    void SortArrayDates();

    // ---- state, for the run and for tests ----------------------------------
    const std::vector<TagFilterRow>& DataArray() const { return dataArray_; }
    const std::vector<TagFilterRow>& SortedDataArray() const { return sortedArray_; }
    const std::string& SourceFolder() const { return sourceFolder_; }
    bool CacheFilled() const { return cacheFilled_; }
    bool ArrayBuilt() const { return arrayBuilt_; }
    bool WideFormat() const { return wide_; }
    bool SortedFlag() const { return sorted_; }
    DateTime LastDataDate() const { return lastDataDate_; }
    // The message of the last failed Validate (empty after a success).
    const std::string& ValidationMessage() const { return validationMessage_; }
    const std::shared_ptr<ParsedFileCache>& FileCache() const { return cache_; }
    CommonTypeArrayStat* Engine() const { return engine_.get(); }

private:
    struct LineView {
        std::string_view text;
        std::span<const FieldSpan> fields;
        const LineDate& date;
        const LineLayout& layout;
    };
    enum class BuildFor { CacheFill, Request };

    bool Logs(int level) const;
    void Log(const std::string& text, int level) const;
    void Activity(const std::string& text, int level) const;
    std::string Setting(const char* key) const;
    LineLayout CurrentLineLayout(std::size_t headerRows) const;

    long ColumnOf(const std::string& tag, std::string_view header, std::span<const FieldSpan> fields);
    bool LineDateOk(const LineView& line, bool wide, bool& ok);
    void ApplyWideLine(const LineView& line, long sourceColumn, long filterColumn, bool& stop, bool& ok);
    void ApplyNarrowLine(const LineView& line, long tagColumn, long valueColumn, bool& ok);
    void RuntimeError(bool wide, int number) const;
    void StoreValue(DateTime t, const LooseValue& source, const LooseValue& filter, bool wide);

    // The settings a build reads, converted once per change of the configuration.
    struct BuildSettings {
        bool read = false;
        std::uint64_t generation = 0;
        std::string root;
        std::string mask;
        std::optional<bool> headerRowExists;
        std::optional<long> numberHeaderRows;
        std::optional<bool> searchAllFiles;
        std::optional<long> tagColumn;
        std::optional<long> resultColumn;
        LineLayout layout;  // without header rows
    };
    const BuildSettings& Settings();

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
        bool seriesKnown = false;
        const DecodedDataFile::TagSeries* sourceSeries = nullptr;
        const DecodedDataFile::TagSeries* filterSeries = nullptr;
    };
    // The value requests of one variable over windows that follow each other
    // (and a cache fill with the requests after it) see the folder as the
    // first of them found it: the reachability of the source root, the
    // listing, the files' contents and the tag's columns.
    struct Walk {
        bool active = false;
        bool reachable = false;
        bool listed = false;
        std::uint64_t generation = 0;
        std::string folder;
        std::string tag;
        std::string filter;
        DateTime lastEnd;
        std::vector<WalkFile> files;
    };
    void StartWalk();
    void BeginRequest();

    bool BuildDataArray(bool& executionError, BuildFor purpose);
    bool LookUpFile(WalkFile& wf, const LineLayout& layout, const BuildSettings& st, bool everyLine);
    bool LookUpText(WalkFile& wf, const LineLayout& layout);
    bool DecodedServes(const DecodedDataFile& f, long sourceColumn, long secondColumn) const;
    bool ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const std::string& name, long firstColumn,
                       long secondColumn);
    void ReadDecodedWide(const DecodedDataFile& f, const std::string& name, long sourceColumn, long filterColumn);
    void ReadDecodedNarrow(WalkFile& wf, BuildFor purpose);
    bool WindowMisses(const WalkFile& wf, BuildFor purpose) const;
    void ReadFileLines(const ParsedDataFile& file, const std::string& name, long sourceColumn, long secondColumn);
    void AppendRow(DateTime t, LooseValue source, LooseValue filter);
    void StoreFilterValue(DateTime t, double value);
    void ClearArrays();

    bool SourceFolderReachable();
    LooseValue Request(bool numeric, bool& executionErrorOccured);
    LooseValue GetValue(bool numeric);
    void ConfigureEngine();
    void LoadRecords(bool numeric);
    void ArchiveAndRemoveOldFiles() noexcept;

    ProcessWide& pw_;
    std::shared_ptr<ParsedFileCache> cache_;

    DateTime startDate_;
    DateTime endDate_;
    std::string sourceTag_;
    std::string sourceFolder_;
    std::string sourceStatistic_;
    std::string filterTag_;
    std::string filterOp_;
    std::string filterValue_;
    LooseValue highRange_ = LooseValue::null();
    LooseValue lowRange_ = LooseValue::null();
    LooseValue deadBand_ = LooseValue::null();

    bool cacheFilled_ = false;
    bool arrayBuilt_ = false;
    bool hold_ = true;
    DateTime lastDataDate_;
    const bool wide_;
    const bool sorted_;
    std::string validationMessage_;

    std::vector<TagFilterRow> dataArray_;
    bool inTimeOrder_ = true;  // every row later than the one before: no index needed
    std::unordered_map<std::int64_t, std::int32_t> minuteIndex_;  // time stamp -> position, once out of time order
    std::vector<TagFilterRow> sortedArray_;
    std::vector<std::int32_t> timeOrder_;  // positions of dataArray_ by time; empty when stale
    bool timeOrderValid_ = false;
    std::unique_ptr<CommonTypeArrayStat> engine_;
    BuildSettings settings_;
    Walk walk_;
};
