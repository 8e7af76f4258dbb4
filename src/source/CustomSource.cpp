#include "source/CustomSource.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "foundation/TextForms.h"
#include "foundation/ZepError.h"
#include "import/CommonTypeArrayStat.h"
#include "platform/FileSystem.h"
#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/SourceFiles.h"
#include "source/SourceSettings.h"
#include "startup/CommonGlobals.h"
#include "startup/ProcessWide.h"

namespace {

constexpr long kSubscriptOutOfRange = 9;
constexpr long kTypeMismatch = 13;
constexpr long kInputPastEndOfFile = 62;
constexpr long kFileNotReadable = 75;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The field as a number when it reads as one, else its text.
LooseValue NumberOrText(std::string_view field) {
    if (const auto n = TextForms::ParseNumber(field)) return LooseValue(*n);
    return LooseValue(std::string(field));
}

bool Converts(const std::string& text) {
    const auto b = SourceSettings::BooleanText(text);
    if (!b) throw ZepError(kTypeMismatch, "Type mismatch");
    return *b;
}

long Whole(const std::string& text) {
    const auto n = SourceSettings::WholeNumber(text);
    if (!n) throw ZepError(kTypeMismatch, "Type mismatch");
    return *n;
}

const char* const kStatistics[] = {"AVERAGE", "TOTAL",   "MINIMUM", "MAXIMUM", "MINTIME", "MAXTIME",
                                   "RANGE",   "DIFF",    "FIRST",   "LAST",    "COUNT",   "INVENTORY"};

}  // namespace

CustomSource::CustomSource(ProcessWide& pw, std::shared_ptr<ParsedFileCache> cache)
    : pw_(pw),
      cache_(cache ? std::move(cache) : std::make_shared<ParsedFileCache>()),
      wide_(pw.gConfiguration.item("X27350\\SOURCE_DATA_FORMAT") == "WIDE"),
      sorted_(pw.gConfiguration.item("X27350\\SORTED_ARRAY") == "TRUE") {
    // Until a tag names one, the folder is the configured root, so that the
    // old-file step of an object that never saw a tag stays in the data folder.
    SourceTag(std::string());
}

CustomSource::~CustomSource() { ArchiveAndRemoveOldFiles(); }

// ---- small helpers ---------------------------------------------------------

bool CustomSource::Logs(int level) const { return pw_.gLog.Verbosity() >= level; }

void CustomSource::Log(const std::string& text, int level) const { pw_.gLog.WriteLog(text, level); }

void CustomSource::Activity(const std::string& text, int level) const { LogActivity(pw_, text, level); }

std::string CustomSource::Setting(const char* key) const { return pw_.gConfiguration.item(key); }

LineLayout CustomSource::CurrentLineLayout(std::size_t headerRows) const {
    LineLayout l;
    l.separator = SeparatorChar(Setting("X27350\\DATA_DELIMITER"));
    l.headerRows = headerRows;
    l.dateTimeOneColumn = SourceSettings::BooleanText(Setting("X27350\\DATA\\DATETIMEONECOLUMN"));
    l.dateCol = Setting("X27350\\DATA\\DATE_COL");
    l.timeCol = Setting("X27350\\DATA\\TIME_COL");
    return l;
}

// ---- settings ----------------------------------------------------------------

void CustomSource::SourceTag(const std::string& tag) {
    std::string folder = Setting("X27350\\SOURCE_DATA_PATH");
    if (folder.empty() || !IsSeparator(folder.back())) folder += '\\';
    const auto p = tag.find("@@");
    if (p == std::string::npos) {
        sourceTag_ = tag;
    } else {
        folder += tag.substr(0, p) + "\\";
        sourceTag_ = tag.substr(p + 2);
    }
    sourceFolder_ = folder;
}

void CustomSource::SourceStatistic(const std::string& statistic) { sourceStatistic_ = TextForms::Upper(statistic); }

void CustomSource::FilterTag(const std::string& tag) {
    const auto p = tag.find("@@");
    filterTag_ = p == std::string::npos ? tag : tag.substr(p + 2);
}

// ---- life cycle ----------------------------------------------------------------

void CustomSource::PrepareForNextVariable() {
    cacheFilled_ = false;
    arrayBuilt_ = false;
}

void CustomSource::PrepareForNextFacility(double, double, double) {
    arrayBuilt_ = false;
    engine_.reset();
    ClearArrays();
    lastDataDate_ = DateTime();
    hold_ = true;
}

bool CustomSource::Validate() {
    validationMessage_.clear();
    const bool known = std::any_of(std::begin(kStatistics), std::end(kStatistics),
                                   [&](const char* s) { return sourceStatistic_ == s; });
    const std::string prefix = sourceStatistic_.substr(0, 6);
    if (!known && prefix != "TIMEGT" && prefix != "TIMELT" && prefix != "TIMEEQ") {
        validationMessage_ = "Validation Error : Unsupported Statistic '" + sourceStatistic_ + "'";
    } else if (sourceTag_.empty()) {
        validationMessage_ = "Validation Error : Must provide a non-empty Scada Tag";
    }
    if (!validationMessage_.empty()) {
        Activity(validationMessage_, 1);
        return false;
    }
    engine_ = std::make_unique<CommonTypeArrayStat>(&pw_.gLog);
    return true;
}

bool CustomSource::CacheFill(bool& executionErrorOccured) {
    executionErrorOccured = false;
    cacheFilled_ = true;
    arrayBuilt_ = BuildDataArray(executionErrorOccured, BuildFor::CacheFill);
    return arrayBuilt_;
}

bool CustomSource::HoldLastRunDate() {
    if (pw_.gNTServiceMode && hold_) {
        Log("Last Run Date was not changed because there were no data updates", 0);
    }
    ArchiveAndRemoveOldFiles();
    return hold_;
}

void CustomSource::ArchiveAndRemoveOldFiles() noexcept {
    // Each step stands alone: a broken setting of one does not stop the other.
    try {
        if (SourceSettings::BooleanText(Setting("X27350\\REMOVE_SOURCEFILE")).value_or(false)) {
            CustomRemoveOldFiles remover(pw_);
            remover.LSM_Init(static_cast<int>(Whole(Setting("X27350\\DAYS_TO_REMOVE_FILES"))));
            if (remover.LSM_AllowedToRun()) remover.LSM_Run(sourceFolder_ + Setting("X27350\\SOURCE_FILE_MASK"));
        }
    } catch (...) {
    }
    try {
        if (SourceSettings::BooleanText(Setting("X27350\\ARCHIVE")).value_or(false)) {
            CustomArchiveOldFiles archiver(pw_);
            archiver.LSM_Init(static_cast<int>(Whole(Setting("X27350\\DAYS_TO_ARCHIVE"))));
            if (archiver.LSM_AllowedToRun()) {
                archiver.LSM_Run(sourceFolder_ + Setting("X27350\\SOURCE_FILE_MASK"), sourceFolder_);
            }
        }
    } catch (...) {
    }
}

std::string CustomSource::LogCustomSourceQuery() {
    std::string q;
    q += "[SourceTag:] " + sourceTag_ + "\t";
    q += "[SourceStat:] " + sourceStatistic_ + "\t";
    q += "[Date >= :] " + TextForms::DisplayDate(startDate_) + " [ AND Date < :] " + TextForms::DisplayDate(endDate_) +
         "\t";
    q += "[LowRange:] " + lowRange_.toText() + "\t";
    q += "[HighRange:] " + highRange_.toText() + "\t";
    q += "[DeadBand:] " + deadBand_.toText() + "\t";
    q += "[FilterTag:] " + filterTag_ + "\t";
    q += "[FilterOp:] " + filterOp_ + "\t";
    return q;
}

std::string CustomSource::GenerateSourceConnString(bool) { return std::string(); }

DateTime CustomSource::GetCustomLastRunDate(LooseValue& facilNextStartTime) {
    facilNextStartTime = LooseValue(TextForms::ShortDate(lastDataDate_));
    return DateTime();
}

// ---- data file parsing -----------------------------------------------------------

int CustomSource::ParseCSV01(std::string_view expression, std::vector<std::string>& asValues,
                             std::string_view strSeparator) const {
    return ::ParseCSV01(expression, asValues, strSeparator);
}

long CustomSource::GetColumnNumber(const std::string& tag, std::string_view headerLine) {
    std::vector<FieldSpan> fields;
    if (wide_ && !TextForms::IsNumeric(tag)) {
        SplitCsvFields(headerLine, SeparatorChar(Setting("X27350\\DATA_DELIMITER")), fields);
    }
    return ColumnOf(tag, headerLine, fields);
}

long CustomSource::ColumnOf(const std::string& tag, std::string_view header, std::span<const FieldSpan> fields) {
    long answer = -1;
    if (wide_) {
        if (TextForms::IsNumeric(tag)) {
            Log("Wide format: column number is: " + tag, 7);
            answer = Whole(tag);
        } else {
            if (Logs(7)) Log("Wide format: find this: " + TextForms::Upper(tag) + " in the string: " + std::string(header), 7);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (EqualsIgnoringCase(FieldText(header, fields[i]), tag)) {
                    answer = static_cast<long>(i) + 1;
                    if (Logs(7)) Log("Found: " + TextForms::Upper(tag) + " at: " + std::to_string(i), 7);
                    break;
                }
            }
        }
    } else {
        Log("Get column for narrow format data file", 7);
        answer = Whole(Setting("X27350\\DATA\\TAG_COL"));
    }
    if (answer < 0 && Logs(7)) Log("Did not find: " + TextForms::Upper(tag), 7);
    return answer;
}

bool CustomSource::FindDateIndex(DateTime t, long& index) const {
    const auto it = minuteIndex_.find(t.seconds());
    if (it == minuteIndex_.end()) {
        index = -1;
        return true;
    }
    index = it->second;
    return false;
}

void CustomSource::SortArrayDates() {
    sortedArray_ = dataArray_;
    std::sort(sortedArray_.begin(), sortedArray_.end(),
              [](const TagFilterRow& a, const TagFilterRow& b) { return a.TimeStamp < b.TimeStamp; });
}

void CustomSource::BuildDataArrayWide(std::string_view line, long sourceColumn, long filterColumn, bool& stop,
                                      bool& ok) {
    const LineLayout layout = CurrentLineLayout(0);
    std::vector<FieldSpan> fields;
    SplitCsvFields(line, layout.separator, fields);
    const LineDate date = ResolveLineDate(line, fields, layout);
    ApplyWideLine(LineView{line, fields, date, layout}, sourceColumn, filterColumn, stop, ok);
}

void CustomSource::BuildDataArrayNarrow(std::string_view line, long tagColumn, long valueColumn, bool& ok) {
    const LineLayout layout = CurrentLineLayout(0);
    std::vector<FieldSpan> fields;
    SplitCsvFields(line, layout.separator, fields);
    const LineDate date = ResolveLineDate(line, fields, layout);
    ApplyNarrowLine(LineView{line, fields, date, layout}, tagColumn, valueColumn, ok);
}

void CustomSource::RuntimeError(bool wide, int number) const {
    Log(std::string(wide ? "ERROR: in BuildDataArrayWide(" : "ERROR: in BuildDataArrayNarrow(") +
            std::to_string(number) + ") " + RuntimeErrorDescription(number),
        0);
}

// The common first steps of both line parsers: false (with `ok` false and
// the line's message written) when the line has no usable date.
bool CustomSource::LineDateOk(const LineView& line, bool wide, bool& ok) {
    switch (line.date.kind) {
        case LineDate::Kind::Ok:
            if (Logs(9)) Log("Date/Time: " + DateTimeText(line.text, line.fields, line.layout), 9);
            return true;
        case LineDate::Kind::BadDateTime:
            Activity("Bad date/time from input:" + std::string(DateFieldText(line.text, line.fields, line.layout)), 7);
            break;
        case LineDate::Kind::BadDateOrTime:
            Activity("Bad date from input: " + std::string(DateFieldText(line.text, line.fields, line.layout)) +
                         " and/or time: " + std::string(TimeFieldText(line.text, line.fields, line.layout)),
                     wide ? 7 : 5);
            break;
        case LineDate::Kind::RuntimeError:
            RuntimeError(wide, line.date.errorNumber);
            break;
    }
    ok = false;
    return false;
}

void CustomSource::ApplyWideLine(const LineView& line, long sourceColumn, long filterColumn, bool& stop, bool& ok) {
    stop = false;
    ok = false;
    if (!LineDateOk(line, true, ok)) return;
    const DateTime t = line.date.minute;

    if (sourceColumn < 1 || static_cast<std::size_t>(sourceColumn) > line.fields.size()) {
        RuntimeError(true, kSubscriptOutOfRange);
        return;
    }
    const std::string_view field = FieldText(line.text, line.fields[static_cast<std::size_t>(sourceColumn - 1)]);
    if (TrimSpaces(field).empty()) {
        if (Logs(9)) Log("Blank value for column " + std::to_string(sourceColumn), 9);
        ok = true;
        return;
    }
    if (filterColumn >= 1 && static_cast<std::size_t>(filterColumn) > line.fields.size()) {
        RuntimeError(true, kSubscriptOutOfRange);
        return;
    }
    // Values outside the window are never converted: nothing of them is kept.
    const bool detail = Logs(9);
    const bool inWindow = t >= startDate_ && t <= endDate_;
    LooseValue source = LooseValue::null();
    LooseValue filter = LooseValue::null();
    if (inWindow || detail) {
        source = NumberOrText(field);
        if (detail) Log("Source tag value: " + source.toText(), 9);
        if (filterColumn >= 1) {
            filter = NumberOrText(FieldText(line.text, line.fields[static_cast<std::size_t>(filterColumn - 1)]));
            if (detail) Log("Filter tag value: " + filter.toText(), 9);
        }
    }
    ok = true;
    if (t < startDate_) return;
    if (t > endDate_) {
        stop = true;
        return;
    }
    StoreValue(t, source, filter, true);
}

void CustomSource::ApplyNarrowLine(const LineView& line, long tagColumn, long valueColumn, bool& ok) {
    ok = false;
    if (!LineDateOk(line, false, ok)) return;
    const DateTime t = line.date.minute;

    if (tagColumn < 1 || static_cast<std::size_t>(tagColumn) > line.fields.size()) {
        RuntimeError(false, kSubscriptOutOfRange);
        return;
    }
    const std::string_view tag = TrimSpaces(FieldText(line.text, line.fields[static_cast<std::size_t>(tagColumn - 1)]));
    if (tag.empty()) {
        if (Logs(9)) Log("Blank value for column " + std::to_string(tagColumn - 1), 9);
        ok = true;
        return;
    }
    if (Logs(9)) Log("Signal tag : " + std::string(tag), 9);
    if (valueColumn < 1 || static_cast<std::size_t>(valueColumn) > line.fields.size()) {
        RuntimeError(false, kSubscriptOutOfRange);
        return;
    }
    const std::string_view field = FieldText(line.text, line.fields[static_cast<std::size_t>(valueColumn - 1)]);
    const auto value = TextForms::ParseNumber(field);
    if (!value) {
        Activity("Bad data from input, not numeric: " + std::string(field), 5);
        return;
    }
    if (Logs(9)) Log("tag value: " + TextForms::NumberText(*value), 9);
    ok = true;
    if (t < startDate_) return;

    bool appendedForSource = false;
    if (tag == sourceTag_) {
        long index = -1;
        appendedForSource = FindDateIndex(t, index);
        StoreValue(t, LooseValue(*value), LooseValue(), false);
    } else if (tag == filterTag_) {
        long index = -1;
        if (FindDateIndex(t, index)) {
            dataArray_.push_back(TagFilterRow{t, LooseValue(), LooseValue(*value)});
            minuteIndex_.emplace(t.seconds(), static_cast<std::int32_t>(dataArray_.size() - 1));
            timeOrderValid_ = false;
        } else {
            dataArray_[static_cast<std::size_t>(index)].FilterValue = LooseValue(*value);
        }
    }
    if (Logs(7) && !dataArray_.empty()) {
        const TagFilterRow& shown = appendedForSource ? dataArray_.back() : dataArray_.front();
        Log("Uploaded to memory: " + TextForms::SystemDateTime(shown.TimeStamp) + ", " + shown.SourceValue.toText() +
                ", " + shown.FilterValue.toText(),
            7);
    }
}

// Wide lines set both values of their minute; narrow source lines only the
// source value (the filter value of a new record stays empty).
void CustomSource::StoreValue(DateTime t, const LooseValue& source, const LooseValue& filter, bool wide) {
    long index = -1;
    if (FindDateIndex(t, index)) {
        dataArray_.push_back(TagFilterRow{t, source, filter});
        minuteIndex_.emplace(t.seconds(), static_cast<std::int32_t>(dataArray_.size() - 1));
        timeOrderValid_ = false;
        if (wide && Logs(7)) {
            Log("*** Uploaded to memory: " + TextForms::SystemDateTime(t) + ", " + source.toText() + ", " +
                    filter.toText(),
                7);
        }
        return;
    }
    TagFilterRow& row = dataArray_[static_cast<std::size_t>(index)];
    row.SourceValue = source;
    if (wide) {
        row.FilterValue = filter;
        if (Logs(7)) {
            Log("*** Updated memory to: " + TextForms::SystemDateTime(t) + ", " + source.toText() + ", " +
                    filter.toText(),
                7);
        }
    }
}

void CustomSource::ClearArrays() {
    dataArray_.clear();
    minuteIndex_.clear();
    sortedArray_.clear();
    timeOrder_.clear();
    timeOrderValid_ = false;
}

// ---- reading the data files ----------------------------------------------------

bool CustomSource::BuildDataArray(bool& executionError, BuildFor purpose) {
    executionError = false;
    Log("ArrayBuilt started", 5);
    ClearArrays();
    const std::string folder = sourceFolder_;
    std::string mask = Setting("X27350\\SOURCE_FILE_MASK");
    Log("Get path: " + folder + ", and filename: " + mask, 4);
    if (mask.empty()) mask = "*";

    try {
        const std::string nativeFolder = FileSystem::NativePath(folder);
        // A folder that cannot be listed has no data files; an unreachable
        // source root is caught before each value request.
        const std::vector<std::string> names = ListDataFiles(nativeFolder, mask).value_or(std::vector<std::string>());
        for (const std::string& name : names) {
            Log("File in progress: " + name, 7);
            const bool headerExists = Converts(Setting("X27350\\HEADER_ROW_EXISTS"));
            const long headerRows = headerExists ? Whole(Setting("X27350\\NUMBER_HEADER_ROWS")) : 0;
            const LineLayout layout = CurrentLineLayout(static_cast<std::size_t>(std::max(headerRows, 0L)));

            const auto lookup = cache_->Get(FileSystem::Join(nativeFolder, name), layout);
            if (lookup.status == DataFolder::ReadStatus::Missing) {
                // Moved or deleted since the folder was listed: it holds nothing to read.
                Log("File no longer exists, skipped: " + name, 4);
                continue;
            }
            if (lookup.status != DataFolder::ReadStatus::Ok) {
                throw ZepError(kFileNotReadable, "Cannot read " + name + ": " + lookup.error);
            }
            const ParsedDataFile& file = *lookup.file;

            std::string_view header;
            std::span<const FieldSpan> headerFields;
            if (headerRows > 0) {
                const std::size_t available = std::min<std::size_t>(file.LineCount(), static_cast<std::size_t>(headerRows));
                for (std::size_t i = 0; i < available; ++i) {
                    if (Logs(7)) Log("Header line " + std::to_string(i + 1) + " = " + std::string(file.LineText(i)), 7);
                }
                if (available < static_cast<std::size_t>(headerRows)) {
                    throw ZepError(kInputPastEndOfFile, "Input past end of file: " + name);
                }
                header = file.LineText(0);
                headerFields = file.Fields(0);
            }
            std::vector<FieldSpan> emptyHeader;
            if (headerRows <= 0) {
                SplitCsvFields(header, layout.separator, emptyHeader);
                headerFields = emptyHeader;
            }

            const long sourceColumn = ColumnOf(sourceTag_, header, headerFields);
            if (sourceColumn < 0) {
                Activity("Error in file " + name + ": could not find source tag " + sourceTag_ + " in " +
                             std::string(header),
                         1);
                if (Converts(Setting("X27350\\SEARCH_ALL_FILES_4_TAGS"))) continue;
                return false;
            }
            long secondColumn = -1;
            if (wide_) {
                if (!filterTag_.empty()) secondColumn = ColumnOf(filterTag_, header, headerFields);
            } else {
                secondColumn = Whole(Setting("X27350\\DATA\\RESULT_COL"));
            }
            Log("Source Tag Column = " + std::to_string(sourceColumn) + ", Filter Tag Column = " +
                    std::to_string(secondColumn),
                7);
            ReadFileLines(file, name, sourceColumn, secondColumn, purpose);
            Log("Processed file: " + name, 7);
        }
        if (sorted_) SortArrayDates();
        Log("Array Builder finished", 5);
        return true;
    } catch (const ZepError& e) {
        Log("Error while reading source data: " + e.text(), 1);
    } catch (const std::exception& e) {
        Log(std::string("Error while reading source data: ") + e.what(), 1);
    }
    executionError = true;
    return false;
}

void CustomSource::ReadFileLines(const ParsedDataFile& file, const std::string& name, long sourceColumn,
                                 long secondColumn, BuildFor purpose) {
    const LineLayout& layout = file.Layout();
    auto apply = [&](std::size_t i, bool& stop) {
        const std::string_view text = file.LineText(i);
        if (Logs(9)) Log("Data line: " + std::string(text), 9);
        const LineView line{text, file.Fields(i), file.LineAt(i).date, layout};
        bool ok = false;
        stop = false;
        if (wide_) ApplyWideLine(line, sourceColumn, secondColumn, stop, ok);
        else ApplyNarrowLine(line, sourceColumn, secondColumn, ok);
        if (!ok) Activity("Error in data from " + name + " on line: " + std::string(text), 1);
    };

    // The line-by-line walk is needed only where every line leaves a trace
    // in the log; otherwise only the lines that can change the array or are
    // reported are visited, found through the file's indexes.
    const bool everyLine = wide_ ? Logs(9) : Logs(7);
    if (everyLine) {
        for (std::size_t i = layout.headerRows; i < file.LineCount(); ++i) {
            bool stop = false;
            apply(i, stop);
            if (stop) break;
        }
        return;
    }
    const std::vector<std::uint32_t> lines = wide_ ? WideCandidates(file, sourceColumn, secondColumn)
                                                   : NarrowCandidates(file, sourceColumn, secondColumn, purpose);
    for (const std::uint32_t i : lines) {
        bool stop = false;
        apply(i, stop);
        if (stop) break;
    }
}

// The wide lines that matter for the window, in file order: lines that are
// reported, and lines with a value inside the window, all before the first
// line with a value past the window's end (which ends the file).
std::vector<std::uint32_t> CustomSource::WideCandidates(const ParsedDataFile& file, long sourceColumn,
                                                        long filterColumn) const {
    const ParsedDataFile::WideIndex& idx = file.Wide(sourceColumn, filterColumn);
    const auto lo = std::lower_bound(idx.byMinute.begin(), idx.byMinute.end(),
                                     std::make_pair(startDate_.seconds(), std::uint32_t{0}));
    const auto hi = std::upper_bound(idx.byMinute.begin(), idx.byMinute.end(),
                                     std::make_pair(endDate_.seconds(), std::numeric_limits<std::uint32_t>::max()));
    const std::size_t hiPos = static_cast<std::size_t>(hi - idx.byMinute.begin());
    // The first line (in file order) with a value past the window's end.
    const std::uint32_t stopLine =
        hiPos < idx.byMinute.size() ? idx.firstLineFrom[hiPos] : std::numeric_limits<std::uint32_t>::max();

    std::vector<std::uint32_t> lines;
    lines.reserve(static_cast<std::size_t>(hi - lo) + idx.faultyLines.size());
    for (auto it = lo; it != hi; ++it) {
        if (it->second < stopLine) lines.push_back(it->second);
    }
    std::sort(lines.begin(), lines.end());
    const auto windowEnd = lines.size();
    for (const std::uint32_t f : idx.faultyLines) {
        if (f >= stopLine) break;
        lines.push_back(f);
    }
    std::inplace_merge(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(windowEnd), lines.end());
    return lines;
}

// The narrow lines that matter: lines that are reported, and lines of the
// source or filter tag from the window start on, in file order. A value
// request's own build (the array is not kept for later slots) also leaves
// out lines past the window end, which no slot of it could use.
std::vector<std::uint32_t> CustomSource::NarrowCandidates(const ParsedDataFile& file, long tagColumn, long valueColumn,
                                                          BuildFor purpose) const {
    const ParsedDataFile::NarrowIndex& idx = file.Narrow(tagColumn, valueColumn);
    const bool windowOnly = purpose == BuildFor::Request && !cacheFilled_;
    std::vector<std::uint32_t> lines;
    auto take = [&](const std::string& tag) {
        if (tag.empty()) return;
        const auto it = idx.linesByTag.find(tag);
        if (it == idx.linesByTag.end()) return;
        const auto& byMinute = it->second;
        auto lo = std::lower_bound(byMinute.begin(), byMinute.end(),
                                   std::make_pair(startDate_.seconds(), std::uint32_t{0}));
        auto hi = windowOnly ? std::upper_bound(byMinute.begin(), byMinute.end(),
                                                std::make_pair(endDate_.seconds(),
                                                               std::numeric_limits<std::uint32_t>::max()))
                             : byMinute.end();
        for (auto k = lo; k < hi; ++k) lines.push_back(k->second);
    };
    take(sourceTag_);
    if (filterTag_ != sourceTag_) take(filterTag_);
    lines.insert(lines.end(), idx.faultyLines.begin(), idx.faultyLines.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// ---- value requests ----------------------------------------------------------------

bool CustomSource::SourceFolderReachable() const {
    const std::string root = FileSystem::NativePath(Setting("X27350\\SOURCE_DATA_PATH"));
    // Whether the listing can be made is the whole question; its entries are not needed.
    return DataFolder::CanList(root.empty() ? std::string("/") : root);
}

LooseValue CustomSource::GetDoubleResult(bool& executionErrorOccured) {
    if (!SourceFolderReachable()) {
        executionErrorOccured = true;
        return LooseValue();
    }
    executionErrorOccured = false;
    return GetValue(true);
}

LooseValue CustomSource::GetTextResult(bool& executionErrorOccured) {
    if (!SourceFolderReachable()) {
        executionErrorOccured = true;
        return LooseValue();
    }
    executionErrorOccured = false;
    return GetValue(false);
}

LooseValue CustomSource::GetValue(bool numeric) {
    LooseValue result = LooseValue::null();
    try {
        Log((numeric ? "Get Numeric value for " : "Get Text value for ") + sourceStatistic_, 7);
        if (!cacheFilled_ || !arrayBuilt_) {
            bool buildError = false;
            arrayBuilt_ = BuildDataArray(buildError, BuildFor::Request);
            if (buildError) {
                Activity("Execution Error occured reading source data - \r\nEnsure tag (" + sourceTag_ +
                             ") is valid and there are data files for this tag",
                         1);
                return result;
            }
        }
        if (!arrayBuilt_) {
            Activity("Unable to build data array - see log", 1);
            return result;
        }
        if (!engine_) return result;  // not validated: there is nothing to compute with
        ConfigureEngine();
        LoadRecords(numeric);
        if (numeric) {
            result = engine_->ReturnStatNumericValue();
            if (!result.isNull() && !result.isEmpty()) {
                hold_ = false;
                if (endDate_ > lastDataDate_) lastDataDate_ = endDate_;
            }
        } else {
            const std::string text = engine_->ReturnStatTextValue().toText();
            if (!TrimSpaces(text).empty()) result = LooseValue(text);
        }
    } catch (const std::exception&) {
        result = LooseValue::null();
    }
    return result;
}

void CustomSource::ConfigureEngine() {
    CommonTypeArrayStat& e = *engine_;
    e.DeadBand(deadBand_);
    e.StartDate(startDate_);
    e.enddate(endDate_);
    e.FilterOp(LooseValue(filterOp_));
    e.FilterTag(LooseValue(filterTag_));
    if (const auto n = TextForms::ParseNumber(filterValue_)) e.FilterValue(LooseValue(*n));
    else e.FilterValue(LooseValue(filterValue_));
    e.HighRangeFilter(highRange_);
    e.LowRangeFilter(lowRange_);
    e.SourceTag(sourceTag_);
    e.SourceStatistic(sourceStatistic_);
}

// Hands the window's records to the engine. The sorted array is walked in
// time order; the data array is searched through a time index and its
// window records are handed on in array order, every one of them (reading
// order need not be time order when files are listed out of time order).
void CustomSource::LoadRecords(bool numeric) {
    CommonTypeArrayStat& e = *engine_;
    e.Init();
    auto pass = [&](const TagFilterRow& r) {
        if (numeric && !(r.SourceValue.isEmpty() || r.SourceValue.isNumeric())) return;
        e.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
    };
    auto before = [](const TagFilterRow& r, DateTime t) { return r.TimeStamp < t; };
    if (sorted_) {
        auto it = std::lower_bound(sortedArray_.begin(), sortedArray_.end(), startDate_, before);
        for (; it != sortedArray_.end() && it->TimeStamp < endDate_; ++it) pass(*it);
        return;
    }
    if (!timeOrderValid_) {
        timeOrder_.resize(dataArray_.size());
        for (std::size_t i = 0; i < timeOrder_.size(); ++i) timeOrder_[i] = static_cast<std::int32_t>(i);
        std::sort(timeOrder_.begin(), timeOrder_.end(), [&](std::int32_t a, std::int32_t b) {
            return dataArray_[static_cast<std::size_t>(a)].TimeStamp < dataArray_[static_cast<std::size_t>(b)].TimeStamp;
        });
        timeOrderValid_ = true;
    }
    auto at = [&](std::int32_t p) { return dataArray_[static_cast<std::size_t>(p)].TimeStamp; };
    const auto lo = std::partition_point(timeOrder_.begin(), timeOrder_.end(), [&](std::int32_t p) { return at(p) < startDate_; });
    const auto hi = std::partition_point(lo, timeOrder_.end(), [&](std::int32_t p) { return at(p) < endDate_; });
    std::vector<std::int32_t> window(lo, hi);
    std::sort(window.begin(), window.end());
    for (const std::int32_t p : window) pass(dataArray_[static_cast<std::size_t>(p)]);
}
