#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/ImportSource.h"
#include "import/TagFilterRow.h"
#include "source/BrokenLineReports.h"
#include "source/CsvLineParsing.h"
#include "source/DataFileIndex.h"
#include "source/EngineHandOver.h"
#include "source/ParsedFileCache.h"
#include "source/PlannedSlotTotals.h"
#include "source/SourceDataArray.h"
#include "source/SourceFolderWalk.h"
#include "source/SourceLog.h"
#include "source/SourceReadSettings.h"

class CommonTypeArrayStat;
struct ProcessWide;

// A variable's read settings as the source takes them, alike for a read and a
// planned read: the statistic upper-cased, the folder prefix FOLDER@@ of the
// source tag taken off into `subfolder`, and the filter tag's dropped (filter
// tags are looked up in the source tag's files).
struct TakenReadSettings {
    VariableReadSettings read;
    std::optional<std::string> subfolder;  // none when the source tag names no folder
};
TakenReadSettings TakeReadSettings(const VariableReadSettings& settings);

// How a build of the data array reads the data files. Both reads give the
// same rows, values and reports; the line-by-line read also writes the
// per-line log lines, and costs a split of every line.
enum class SourceReadPath {
    // Line by line exactly when the verbosity asks for the per-line log
    // lines (9 in the wide format, 7 in the narrow), else decoded.
    Automatic,
    // From the decoded files, wherever they hold what the read needs.
    Decoded,
    // Every line split from the text.
    LineByLine,
};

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
//
// The work is done by its pieces: the folder walk (SourceFolderWalk), the
// line readers of the two formats (WideLineReader, NarrowLineReader), the data
// array (SourceDataArray), the statistics engine (EngineHandOver) and the
// old-file step (ArchiveAndRemoveOldFiles).
//
// Bad input costs only itself: a broken data line is reported once per import
// (BrokenLineReports) and the rest of its file is read; a file without data
// lines (empty, or still being written) is passed over, and so is a link
// that leads to no file (reported once). A failure of the read
// itself (a file that cannot be read, a setting that cannot be used, memory
// running out) is never answered as "no value": the import's calls answer it
// as an execution error, which the run retries and, if it lasts, ends with.
class CustomSource : public IImportSource {
public:
    explicit CustomSource(ProcessWide& pw, std::shared_ptr<ParsedFileCache> cache = nullptr);
    // Runs the archive and removal of old data files once more.
    ~CustomSource() override;
    CustomSource(const CustomSource&) = delete;
    CustomSource& operator=(const CustomSource&) = delete;

    // ---- settings -----------------------------------------------------------
    void StartDate(DateTime d) override { query_.startDate = d; }
    DateTime StartDate() const { return query_.startDate; }
    void enddate(DateTime d) override { query_.endDate = d; }
    DateTime enddate() const { return query_.endDate; }
    // Taken as TakenReadSettings gives them: a source tag FOLDER@@TAG reads
    // the files of subfolder FOLDER of the source folder.
    void VariableSettings(const VariableReadSettings& settings) override;
    // The settings as taken.
    const std::string& SourceTag() const { return query_.sourceTag; }
    const std::string& SourceStatistic() const { return query_.sourceStatistic; }
    const std::string& FilterTag() const { return query_.filterTag; }

    // Automatic unless set.
    void ReadPath(SourceReadPath path) { readPath_ = path; }
    SourceReadPath ReadPath() const { return readPath_; }

    // ---- the import's calls -------------------------------------------------
    void PrepareForNextVariable() override;
    // Folds the numeric reads of the facility's variables in one pass over
    // the data files (PlannedSlotTotals), where the log does not follow each
    // read (verbosity below 4) and the files allow it; their requests are
    // then answered from the folded totals, exactly as from a data array.
    void PlanReads(std::vector<PlannedRead> reads) override;
    // Files decoded at the same time by a plan: by default the processors
    // the process may use; 1 decodes them one after the other.
    void ReadThreads(unsigned n) { readThreads_ = n < 1 ? 1 : n; }
    // Whether the last PlanReads gave a plan that answers requests.
    bool Planned() const { return plan_ != nullptr; }
    // Keeps the index of the data files (DataFileIndex) in `file`: the reads
    // leave alone the files it knows to hold nothing for their windows, and
    // each facility's end writes what the reads learnt. Only for an import,
    // which holds the program folder's run lock; an empty name keeps none.
    void KeepFileIndex(const std::string& file);
    const std::shared_ptr<DataFileIndex>& FileIndex() const { return index_; }
    // The offsets are not used. A source kept from one import to the next
    // (SOURCE\STATICCOMMONIMPORT) sees no other start of an import: there the
    // broken lines are reported afresh from each facility on.
    void PrepareForNextFacility(double collectorOffset, double dispatcherOffset, double interfaceOffset) override;
    // False (with its message) for a query the source cannot answer. A
    // failure that is no fault of the query leaves the answer true: the value
    // requests then report it as an execution error.
    bool Validate() override;
    // Reads the data files for the current window once; value requests then
    // use the in-memory array. False when the array could not be built (a
    // file lacks the source tag and not every file is searched). A read that
    // failed is no lack of data: true with `executionErrorOccured`, so that
    // the run retries it instead of passing the variable over.
    bool CacheFill(bool& executionErrorOccured) override;
    // Number (or 32-bit count) or Null; empty (neither) with
    // `executionErrorOccured` when the source folder cannot be reached or the
    // read failed.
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
    SourceRunReport TakeRunReport() override;
    std::string ExecutionErrorText() const override { return executionErrorText_; }
    // The source folder or a data file cannot be read for a reason that
    // stays (no permission, ...): named with the system's reason in
    // ExecutionErrorText.
    bool ExecutionErrorLasts() const override { return executionErrorLasts_; }

    // ---- data file parsing --------------------------------------------------
    int ParseCSV01(std::string_view expression, std::vector<std::string>& asValues,
                   std::string_view strSeparator) const;
    // 1-based column of `tag` in the header line (wide format: by name or as
    // a column number; narrow format: the configured tag column); -1 when
    // not found.
    long GetColumnNumber(const std::string& tag, std::string_view headerLine);
    // One data line into the data array, with the settings read now.
    void BuildDataArrayWide(std::string_view line, long sourceColumn, long filterColumn, bool& stop, bool& ok);
    void BuildDataArrayNarrow(std::string_view line, long tagColumn, long valueColumn, bool& ok);
    // True when no record has the time `t`; otherwise false with its index.
    bool FindDateIndex(DateTime t, long& index) const { return array_.FindDateIndex(t, index); }
    void SortArrayDates() { array_.SortArrayDates(); }

    // ---- state, for the run and for tests ----------------------------------
    const std::vector<TagFilterRow>& DataArray() const { return array_.Rows(); }
    const std::vector<TagFilterRow>& SortedDataArray() const { return array_.SortedRows(); }
    const std::string& SourceFolder() const { return sourceFolder_; }
    bool CacheFilled() const { return cacheFilled_; }
    bool ArrayBuilt() const { return arrayBuilt_; }
    bool WideFormat() const { return wide_; }
    bool SortedFlag() const { return sorted_; }
    DateTime LastDataDate() const { return lastDataDate_; }
    // The message of the last failed Validate (empty after a success).
    const std::string& ValidationMessage() const { return validationMessage_; }
    const std::shared_ptr<ParsedFileCache>& FileCache() const { return walk_.Cache(); }
    CommonTypeArrayStat* Engine() const { return handOver_.Engine(); }
    // The records a statistic of the current query is computed from: those
    // of the window in the data array the last read built, as the engine
    // takes them (numeric values only when `numeric`). Empty when no array
    // was built.
    std::vector<TagFilterRow> WindowRecords(bool numeric);

private:
    // The data files met since the run report was last taken, by path; the
    // files passed over with their names.
    std::set<std::string> filesFound_, filesRead_, filesLeftAlone_;
    std::map<std::string, std::string> filesSkipped_;
    // The source tags met in a data file's header, those a header lacked,
    // and those whose build a header without them ended.
    std::set<std::string> tagsSeen_, tagsMissed_, tagsNotBuilt_;
    enum class BuildFor { CacheFill, Request };

    bool EveryLine() const;
    WalkFor WalkNow() const;
    void BeginRequest();
    long ColumnOf(const std::string& tag, std::string_view header, std::span<const FieldSpan> fields);
    bool BuildDataArray(bool& executionError, BuildFor purpose);
    // The walk's data files that lead to no file: reported once, counted as
    // found and passed over.
    void NoteDeadFiles();
    // The kept index under the settings that date the lines now (`layout`,
    // header rows included); null when none is kept.
    DataFileIndex* IndexFor(const LineLayout& layout);
    // Whether the read can leave the file alone: the index knows it as it is
    // now, and none of its lines could be stored by `reader`. Counted as
    // found and left alone.
    bool LeftAlone(WalkFile& wf, const DataLineReader& reader, const LineLayout& layout);
    void LookUpIndex(WalkFile& wf, const LineLayout& layout);
    // The column of the source tag in `header` as ColumnOf finds it, without
    // a word in the log; -1 when it finds none or the settings give none.
    long IndexedColumn(std::string_view header, const LineLayout& layout);
    void LearnFile(WalkFile& wf, const LineLayout& layout);
    void SaveFileIndex() noexcept;
    LooseValue Request(bool numeric, bool& executionErrorOccured);
    LooseValue GetValue(bool numeric, bool& executionError);
    // The folder of a tag's data files: the root, or its subfolder `subfolder`.
    std::string FolderOf(const std::optional<std::string>& subfolder) const;
    // The plan's group of the current query when the plan serves this walk
    // (looked at once per walk); null when it does not.
    const PlannedSlotTotals::Group* PlanForWalk();
    // The planned totals of the current request; null when it is read as usual.
    const CommonTypeArrayStat::Totals* PlannedTotals();
    // Builds the array of a cache fill the plan stood in for.
    void BuildPlannedFill(bool& executionError);
    // Writes what failed, for the exception in flight, as the cause of an
    // execution error.
    void ReportFailure(const char* during) const noexcept;

    ProcessWide& pw_;
    const SourceLog log_;
    ReadSettingsCache settings_;
    SourceFolderWalk walk_;
    std::string executionErrorText_;
    bool executionErrorLasts_ = false;
    SourceQuery query_;
    std::string sourceFolder_;

    bool cacheFilled_ = false;
    bool arrayBuilt_ = false;
    bool hold_ = true;
    DateTime lastDataDate_;
    const bool wide_;
    const bool sorted_;
    SourceReadPath readPath_ = SourceReadPath::Automatic;
    std::string validationMessage_;
    // Validate failed for a reason other than the query.
    bool prepareFailed_ = false;
    BrokenLineReports reports_;

    SourceDataArray array_;
    EngineHandOver handOver_;

    std::shared_ptr<DataFileIndex> index_;
    std::uint64_t indexGeneration_ = 0;  // the settings the index was last set to
    bool indexSettingsKnown_ = false;

    std::unique_ptr<PlannedSlotTotals> plan_;
    std::uint64_t planGeneration_ = 0;
    std::string planFolder_;
    unsigned readThreads_;
    std::uint64_t planWalk_ = 0;  // the walk the plan was last looked at for
    bool planReported_ = false;   // the plan's files are in the run report
    const PlannedSlotTotals::Group* planGroup_ = nullptr;
    std::size_t planHint_ = 0;  // where the walk's next window is likely to be
    // A cache fill the plan stands in for: its array is built only when a
    // request of it is not in the plan.
    bool planFill_ = false;
    bool planFillBuilt_ = false;
    DateTime fillStart_;
    DateTime fillEnd_;
};
