#include "source/CustomSource.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "import/CommonTypeArrayStat.h"
#include "platform/FileSystem.h"
#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/DecodedDataFile.h"
#include "source/SourceFiles.h"
#include "source/SourceSettings.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

namespace {

constexpr long kSubscriptOutOfRange = 9;
constexpr long kTypeMismatch = 13;
constexpr long kInputPastEndOfFile = 62;
constexpr long kFileNotReadable = 75;

const LooseValue kNull = LooseValue::null();
const LooseValue kEmpty;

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

long Whole(const std::string& text) {
    const auto n = SourceSettings::WholeNumber(text);
    if (!n) throw ZepError(kTypeMismatch, "Type mismatch");
    return *n;
}

// A setting converted when it was read; used, a broken one fails as the
// conversion itself would.
template <typename T>
T Need(const std::optional<T>& v) {
    if (!v) throw ZepError(kTypeMismatch, "Type mismatch");
    return *v;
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
    walk_.active = false;
}

void CustomSource::PrepareForNextFacility(double, double, double) {
    arrayBuilt_ = false;
    walk_ = Walk();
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
    // The fill looks at the folder afresh; the value requests that follow go on from it.
    StartWalk();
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
    index = -1;
    if (inTimeOrder_) {
        // The array is in time order: a minute past the last is new, any
        // other is found by halving.
        if (dataArray_.empty() || t > dataArray_.back().TimeStamp) return true;
        const auto it = std::lower_bound(dataArray_.begin(), dataArray_.end(), t,
                                         [](const TagFilterRow& r, DateTime v) { return r.TimeStamp < v; });
        if (it == dataArray_.end() || it->TimeStamp != t) return true;
        index = static_cast<long>(it - dataArray_.begin());
        return false;
    }
    const auto it = minuteIndex_.find(t.seconds());
    if (it == minuteIndex_.end()) return true;
    index = it->second;
    return false;
}

void CustomSource::SortArrayDates() {
    sortedArray_ = dataArray_;
    if (inTimeOrder_) return;  // already ascending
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
        StoreFilterValue(t, *value);
    }
    if (Logs(7) && !dataArray_.empty()) {
        const TagFilterRow& shown = appendedForSource ? dataArray_.back() : dataArray_.front();
        Log("Uploaded to memory: " + TextForms::SystemDateTime(shown.TimeStamp) + ", " + shown.SourceValue.toText() +
                ", " + shown.FilterValue.toText(),
            7);
    }
}

// ---- the data array ----------------------------------------------------------------

// Rows arrive mostly in time order (files of consecutive days, lines by
// minute): while they do, a new minute is one past the last and the array
// needs no index. The first row that goes back in time switches to a hash
// index of the minutes.
void CustomSource::AppendRow(DateTime t, LooseValue source, LooseValue filter) {
    const bool keepsOrder = dataArray_.empty() || t > dataArray_.back().TimeStamp;
    dataArray_.emplace_back(t, std::move(source), std::move(filter));
    timeOrderValid_ = false;
    if (inTimeOrder_ && keepsOrder) return;
    if (inTimeOrder_) {
        inTimeOrder_ = false;
        minuteIndex_.reserve(dataArray_.size() * 2);
        for (std::size_t i = 0; i < dataArray_.size(); ++i) {
            minuteIndex_.emplace(dataArray_[i].TimeStamp.seconds(), static_cast<std::int32_t>(i));
        }
        return;
    }
    minuteIndex_.emplace(t.seconds(), static_cast<std::int32_t>(dataArray_.size() - 1));
}

// Wide lines set both values of their minute; narrow source lines only the
// source value (the filter value of a new record stays empty).
void CustomSource::StoreValue(DateTime t, const LooseValue& source, const LooseValue& filter, bool wide) {
    long index = -1;
    if (FindDateIndex(t, index)) {
        AppendRow(t, source, wide ? filter : LooseValue());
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

// A narrow filter-tag line: the filter value of its minute (a new record's
// source value stays empty).
void CustomSource::StoreFilterValue(DateTime t, double value) {
    long index = -1;
    if (FindDateIndex(t, index)) AppendRow(t, LooseValue(), LooseValue(value));
    else dataArray_[static_cast<std::size_t>(index)].FilterValue = LooseValue(value);
}

void CustomSource::ClearArrays() {
    dataArray_.clear();
    // Clearing a hash map costs its bucket count even when it is empty.
    if (!minuteIndex_.empty()) minuteIndex_ = {};
    inTimeOrder_ = true;
    sortedArray_.clear();
    timeOrder_.clear();
    timeOrderValid_ = false;
}

// ---- reading the data files ----------------------------------------------------

const CustomSource::BuildSettings& CustomSource::Settings() {
    const std::uint64_t generation = pw_.gConfiguration.Generation();
    if (settings_.read && settings_.generation == generation) return settings_;
    BuildSettings st;
    st.read = true;
    st.generation = generation;
    st.root = Setting("X27350\\SOURCE_DATA_PATH");
    st.mask = Setting("X27350\\SOURCE_FILE_MASK");
    st.headerRowExists = SourceSettings::BooleanText(Setting("X27350\\HEADER_ROW_EXISTS"));
    st.numberHeaderRows = SourceSettings::WholeNumber(Setting("X27350\\NUMBER_HEADER_ROWS"));
    st.searchAllFiles = SourceSettings::BooleanText(Setting("X27350\\SEARCH_ALL_FILES_4_TAGS"));
    st.tagColumn = SourceSettings::WholeNumber(Setting("X27350\\DATA\\TAG_COL"));
    st.resultColumn = SourceSettings::WholeNumber(Setting("X27350\\DATA\\RESULT_COL"));
    st.layout = CurrentLineLayout(0);
    settings_ = std::move(st);
    return settings_;
}

void CustomSource::StartWalk() {
    walk_ = Walk();
    walk_.active = true;
    walk_.generation = pw_.gConfiguration.Generation();
    walk_.folder = sourceFolder_;
    walk_.tag = sourceTag_;
    walk_.filter = filterTag_;
    walk_.lastEnd = DateTime::fromSeconds(std::numeric_limits<std::int64_t>::min());
}

// A value request goes on with the current walk when it asks for the same
// variable, under the same settings, for a window that does not start
// before the previous one ended: the slots of one variable, one after the
// other. Any other request (a new variable, a repeated or earlier window, a
// retry after a failure) looks at the folder and its files again.
void CustomSource::BeginRequest() {
    const bool goesOn = walk_.active && walk_.generation == pw_.gConfiguration.Generation() &&
                        startDate_ >= walk_.lastEnd && walk_.folder == sourceFolder_ && walk_.tag == sourceTag_ &&
                        walk_.filter == filterTag_;
    if (!goesOn) StartWalk();
}

bool CustomSource::BuildDataArray(bool& executionError, BuildFor purpose) {
    executionError = false;
    if (Logs(5)) Log("ArrayBuilt started", 5);
    ClearArrays();
    if (!walk_.active) StartWalk();
    const BuildSettings& st = Settings();
    if (Logs(4)) Log("Get path: " + sourceFolder_ + ", and filename: " + st.mask, 4);

    try {
        if (!walk_.listed) {
            const std::string nativeFolder = FileSystem::NativePath(sourceFolder_);
            // A folder that cannot be listed has no data files; an unreachable
            // source root is caught before each value request.
            std::vector<std::string> names =
                ListDataFiles(nativeFolder, st.mask.empty() ? std::string_view("*") : std::string_view(st.mask))
                    .value_or(std::vector<std::string>());
            walk_.files.clear();
            walk_.files.reserve(names.size());
            for (std::string& name : names) {
                WalkFile f;
                f.path = FileSystem::Join(nativeFolder, name);
                f.name = std::move(name);
                walk_.files.push_back(std::move(f));
            }
            walk_.listed = true;
        }
        LineLayout layout = st.layout;
        const bool everyLine = wide_ ? Logs(9) : Logs(7);
        const bool quiet = !Logs(7);
        for (WalkFile& wf : walk_.files) {
            // Everything but the window's lines was done for this file earlier in the walk.
            if (quiet && wf.silent && WindowMisses(wf, purpose)) continue;
            const std::string& name = wf.name;
            if (Logs(7)) Log("File in progress: " + name, 7);
            const bool headerExists = Need(st.headerRowExists);
            const long headerRows = headerExists ? Need(st.numberHeaderRows) : 0;
            layout.headerRows = static_cast<std::size_t>(std::max(headerRows, 0L));

            if (!LookUpFile(wf, layout, st, everyLine)) {
                // Moved or deleted since the folder was listed: it holds nothing to read.
                Log("File no longer exists, skipped: " + name, 4);
                continue;
            }
            const std::size_t lineCount = wf.text ? wf.text->LineCount() : wf.decoded->LineCount();
            auto headerText = [&](std::size_t i) { return wf.text ? wf.text->LineText(i) : wf.decoded->HeaderText(i); };

            std::string_view header;
            if (headerRows > 0) {
                const std::size_t available = std::min<std::size_t>(lineCount, static_cast<std::size_t>(headerRows));
                if (Logs(7)) {
                    for (std::size_t i = 0; i < available; ++i) {
                        Log("Header line " + std::to_string(i + 1) + " = " + std::string(headerText(i)), 7);
                    }
                }
                if (available < static_cast<std::size_t>(headerRows)) {
                    throw ZepError(kInputPastEndOfFile, "Input past end of file: " + name);
                }
                header = headerText(0);
            }

            if (!wf.columnsKnown || Logs(7)) {
                std::vector<FieldSpan> headerFields;
                SplitCsvFields(header, layout.separator, headerFields);
                wf.sourceColumn = ColumnOf(sourceTag_, header, headerFields);
                if (wf.sourceColumn >= 0) {
                    wf.secondColumn = -1;
                    if (wide_) {
                        if (!filterTag_.empty()) wf.secondColumn = ColumnOf(filterTag_, header, headerFields);
                    } else {
                        wf.secondColumn = Need(st.resultColumn);
                    }
                }
                wf.columnsKnown = true;
            }
            const long sourceColumn = wf.sourceColumn;
            const long secondColumn = wf.secondColumn;
            if (sourceColumn < 0) {
                Activity("Error in file " + name + ": could not find source tag " + sourceTag_ + " in " +
                             std::string(header),
                         1);
                if (Need(st.searchAllFiles)) continue;
                return false;
            }
            if (Logs(7)) {
                Log("Source Tag Column = " + std::to_string(sourceColumn) + ", Filter Tag Column = " +
                        std::to_string(secondColumn),
                    7);
            }
            if (!everyLine && wf.decoded && DecodedServes(*wf.decoded, sourceColumn, secondColumn)) {
                if (wide_) ReadDecodedWide(*wf.decoded, name, sourceColumn, secondColumn);
                else ReadDecodedNarrow(wf, purpose);
                wf.silent = wf.decoded->KeptLines().empty();
            } else {
                if (!wf.text && !LookUpText(wf, layout)) {
                    Log("File no longer exists, skipped: " + name, 4);
                    continue;
                }
                ReadFileLines(*wf.text, name, sourceColumn, secondColumn);
            }
            if (Logs(7)) Log("Processed file: " + name, 7);
        }
        if (sorted_) SortArrayDates();
        if (Logs(5)) Log("Array Builder finished", 5);
        return true;
    } catch (const ZepError& e) {
        Log("Error while reading source data: " + e.text(), 1);
    } catch (const std::exception& e) {
        Log(std::string("Error while reading source data: ") + e.what(), 1);
    }
    // What failed is looked at afresh by the next request.
    walk_.active = false;
    executionError = true;
    return false;
}

// The file's content for this walk: decoded where the reader can use it,
// else (or when every line is to be logged) split into lines. False when the
// file no longer exists; throws when it cannot be read.
bool CustomSource::LookUpFile(WalkFile& wf, const LineLayout& layout, const BuildSettings& st, bool everyLine) {
    const bool sameLayout = wf.looked && wf.layout == layout;
    if (!sameLayout) {
        wf.looked = true;
        wf.layout = layout;
        wf.missing = false;
        wf.decoded.reset();
        wf.text.reset();
        wf.columnsKnown = false;
        wf.seriesKnown = false;
        wf.silent = false;
        DecodeSpec spec;
        spec.layout = layout;
        spec.narrow = !wide_;
        bool decodable = true;
        if (!wide_) {
            decodable = st.tagColumn && st.resultColumn && *st.tagColumn >= 1 && *st.resultColumn >= 1;
            if (decodable) {
                spec.tagColumn = *st.tagColumn;
                spec.valueColumn = *st.resultColumn;
            }
        }
        if (!everyLine && decodable) {
            const auto lookup = cache_->GetDecoded(wf.path, spec);
            if (lookup.status == DataFolder::ReadStatus::Missing) {
                wf.missing = true;
                return false;
            }
            if (lookup.status != DataFolder::ReadStatus::Ok) {
                throw ZepError(kFileNotReadable, "Cannot read " + wf.name + ": " + lookup.error);
            }
            wf.decoded = lookup.file;
        }
    }
    if (wf.missing) return false;
    if (wf.decoded && !everyLine) return true;
    return wf.text || LookUpText(wf, layout);
}

bool CustomSource::LookUpText(WalkFile& wf, const LineLayout& layout) {
    const auto lookup = cache_->Get(wf.path, layout);
    if (lookup.status == DataFolder::ReadStatus::Missing) {
        wf.missing = true;
        return false;
    }
    if (lookup.status != DataFolder::ReadStatus::Ok) {
        throw ZepError(kFileNotReadable, "Cannot read " + wf.name + ": " + lookup.error);
    }
    wf.text = lookup.file;
    return true;
}

// Whether the decoded file holds what a read with these columns needs; a
// column it does not hold for every line is read from the text.
bool CustomSource::DecodedServes(const DecodedDataFile& f, long sourceColumn, long secondColumn) const {
    if (wide_) {
        const auto width = static_cast<long>(f.Width());
        return sourceColumn >= 1 && sourceColumn <= width && secondColumn <= width;
    }
    return f.Spec().tagColumn == sourceColumn && f.Spec().valueColumn == secondColumn;
}

// A kept line of a decoded file goes through the line parser as text, as in
// a line-by-line read. True when it ends the file (wide format).
bool CustomSource::ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const std::string& name, long firstColumn,
                                 long secondColumn) {
    const std::string_view text = f.KeptText(k);
    std::vector<FieldSpan> fields;
    SplitCsvFields(text, f.Spec().layout.separator, fields);
    const LineDate date = ResolveLineDate(text, fields, f.Spec().layout);
    const LineView line{text, fields, date, f.Spec().layout};
    bool ok = false;
    bool stop = false;
    if (wide_) ApplyWideLine(line, firstColumn, secondColumn, stop, ok);
    else ApplyNarrowLine(line, firstColumn, secondColumn, ok);
    if (!ok) Activity("Error in data from " + name + " on line: " + std::string(text), 1);
    return stop;
}

// The wide lines of the window from a decoded file, with the effects of a
// line-by-line read: lines before the window and blank values pass, the
// first value past the window's end ends the file, kept lines are read as
// text where they stand.
void CustomSource::ReadDecodedWide(const DecodedDataFile& f, const std::string& name, long sourceColumn,
                                   long filterColumn) {
    const std::vector<std::uint32_t>& kept = f.KeptLines();
    const std::int64_t start = startDate_.seconds();
    const std::int64_t end = endDate_.seconds();
    if (kept.empty() && (f.LastMinute() < start || f.FirstMinute() > end)) {
        // Every line is before the window or past its end: nothing to store,
        // nothing to report.
        return;
    }
    const auto column = static_cast<std::size_t>(sourceColumn - 1);
    const bool withFilter = filterColumn >= 1;
    const auto filterIndex = static_cast<std::size_t>(withFilter ? filterColumn - 1 : 0);
    const std::uint32_t lines = f.LineCount();
    std::uint32_t from = f.FirstData();
    if (f.InTimeOrder()) {
        // The lines before the window's first minute store nothing.
        std::uint32_t lo = f.FirstData(), hi = lines;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (f.Minute(mid) < start) lo = mid + 1;
            else hi = mid;
        }
        from = lo;
    }
    std::size_t k = 0;
    for (; k < kept.size() && kept[k] < from; ++k) {
        if (ApplyKeptLine(f, k, name, sourceColumn, filterColumn)) return;
    }
    const bool quiet = !Logs(7);
    auto cellValue = [](const DecodedDataFile::Cell& c) {
        return c.kind == DecodedDataFile::Cell::Kind::Number ? LooseValue(c.number) : LooseValue(std::string(c.text));
    };
    for (std::uint32_t line = from; line < lines; ++line) {
        if (k < kept.size() && kept[k] == line) {
            if (ApplyKeptLine(f, k++, name, sourceColumn, filterColumn)) return;
            continue;
        }
        if (f.CellBlank(column, line)) continue;
        const std::int64_t t = f.Minute(line);
        if (t > end) return;
        if (t < start) continue;
        const DateTime minute = DateTime::fromSeconds(t);
        if (quiet && inTimeOrder_ && (dataArray_.empty() || minute > dataArray_.back().TimeStamp)) {
            // A new minute after the last: appended as it is, with nothing to log.
            const DecodedDataFile::Cell source = f.CellAt(column, line);
            const LooseValue filter = withFilter ? cellValue(f.CellAt(filterIndex, line)) : kNull;
            if (source.kind == DecodedDataFile::Cell::Kind::Number) dataArray_.emplace_back(minute, source.number, filter);
            else dataArray_.emplace_back(minute, cellValue(source), filter);
            timeOrderValid_ = false;
            continue;
        }
        LooseValue filter = LooseValue::null();
        if (withFilter) filter = cellValue(f.CellAt(filterIndex, line));
        StoreValue(minute, cellValue(f.CellAt(column, line)), filter, true);
    }
}

// Whether a silent file has no line that the window could use (what the
// decoded reads find out first).
bool CustomSource::WindowMisses(const WalkFile& wf, BuildFor purpose) const {
    const DecodedDataFile& f = *wf.decoded;
    const std::int64_t start = startDate_.seconds();
    const std::int64_t end = endDate_.seconds();
    if (wide_) return f.LastMinute() < start || f.FirstMinute() > end;
    const bool windowOnly = purpose == BuildFor::Request && !cacheFilled_;
    auto misses = [&](const DecodedDataFile::TagSeries* s) {
        if (!s || s->entries.empty()) return true;
        if (!s->inTimeOrder) return false;
        return f.MinuteOf(s->entries.back()) < start || (windowOnly && f.MinuteOf(s->entries.front()) > end);
    };
    return misses(wf.sourceSeries) && misses(wf.filterSeries);
}

// The narrow lines that matter from a decoded file, in file order: the
// source and filter tags' lines from the window's start on, and the kept
// lines, which every reader reports. A value request's own build (the array
// is not kept for later slots) also leaves out lines past the window's end,
// which no slot of it could use.
void CustomSource::ReadDecodedNarrow(WalkFile& wf, BuildFor purpose) {
    const DecodedDataFile& f = *wf.decoded;
    const std::string& name = wf.name;
    const bool windowOnly = purpose == BuildFor::Request && !cacheFilled_;
    const std::int64_t start = startDate_.seconds();
    const std::int64_t end = endDate_.seconds();
    if (!wf.seriesKnown) {
        wf.sourceSeries = sourceTag_.empty() ? nullptr : f.Series(sourceTag_);
        wf.filterSeries = filterTag_.empty() || filterTag_ == sourceTag_ ? nullptr : f.Series(filterTag_);
        wf.seriesKnown = true;
    }

    struct Cursor {
        const DecodedDataFile::TagEntry* at = nullptr;
        const DecodedDataFile::TagEntry* stop = nullptr;
    };
    auto open = [&](const DecodedDataFile::TagSeries* s) {
        Cursor c;
        if (!s || s->entries.empty()) return c;
        c.at = s->entries.data();
        c.stop = c.at + s->entries.size();
        if (s->inTimeOrder) {
            if (f.MinuteOf(c.stop[-1]) < start || (windowOnly && f.MinuteOf(*c.at) > end)) return Cursor();
            c.at = std::partition_point(c.at, c.stop, [&](const auto& e) { return f.MinuteOf(e) < start; });
            if (windowOnly) c.stop = std::partition_point(c.at, c.stop, [&](const auto& e) { return f.MinuteOf(e) <= end; });
        }
        return c;
    };
    auto wanted = [&](const DecodedDataFile::TagEntry& e) {
        const std::int64_t t = f.MinuteOf(e);
        return t >= start && (!windowOnly || t <= end);
    };
    auto skip = [&](Cursor& c) {
        while (c.at != c.stop && !wanted(*c.at)) ++c.at;
    };
    Cursor source = open(wf.sourceSeries);
    Cursor filter = open(wf.filterSeries);
    skip(source);
    skip(filter);
    const std::vector<std::uint32_t>& kept = f.KeptLines();
    std::size_t k = 0;
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    for (;;) {
        const std::uint32_t s = source.at != source.stop ? source.at->line : kNone;
        const std::uint32_t g = filter.at != filter.stop ? filter.at->line : kNone;
        const std::uint32_t q = k < kept.size() ? kept[k] : kNone;
        if (s == kNone && g == kNone && q == kNone) return;
        if (q < s && q < g) {
            ApplyKeptLine(f, k++, name, f.Spec().tagColumn, f.Spec().valueColumn);
        } else if (s < g) {
            const DateTime minute = DateTime::fromSeconds(f.MinuteOf(*source.at));
            if (inTimeOrder_ && (dataArray_.empty() || minute > dataArray_.back().TimeStamp)) {
                dataArray_.emplace_back(minute, source.at->value, kEmpty);
                timeOrderValid_ = false;
            } else {
                StoreValue(minute, LooseValue(source.at->value), LooseValue(), false);
            }
            ++source.at;
            skip(source);
        } else {
            StoreFilterValue(DateTime::fromSeconds(f.MinuteOf(*filter.at)), filter.at->value);
            ++filter.at;
            skip(filter);
        }
    }
}

// A line-by-line read of a split file: where every line leaves a trace in
// the log, and for columns a decoded file does not hold.
void CustomSource::ReadFileLines(const ParsedDataFile& file, const std::string& name, long sourceColumn,
                                 long secondColumn) {
    const LineLayout& layout = file.Layout();
    for (std::size_t i = layout.headerRows; i < file.LineCount(); ++i) {
        const std::string_view text = file.LineText(i);
        if (Logs(9)) Log("Data line: " + std::string(text), 9);
        const LineView line{text, file.Fields(i), file.LineAt(i).date, layout};
        bool ok = false;
        bool stop = false;
        if (wide_) ApplyWideLine(line, sourceColumn, secondColumn, stop, ok);
        else ApplyNarrowLine(line, sourceColumn, secondColumn, ok);
        if (!ok) Activity("Error in data from " + name + " on line: " + std::string(text), 1);
        if (stop) break;
    }
}

// ---- value requests ----------------------------------------------------------------

// The source root is looked at once per walk (see BeginRequest).
bool CustomSource::SourceFolderReachable() {
    if (walk_.reachable) return true;
    const std::string root = FileSystem::NativePath(Settings().root);
    // Whether the listing can be made is the whole question; its entries are not needed.
    walk_.reachable = DataFolder::CanList(root.empty() ? std::string("/") : root);
    if (!walk_.reachable) walk_.active = false;
    return walk_.reachable;
}

LooseValue CustomSource::GetDoubleResult(bool& executionErrorOccured) { return Request(true, executionErrorOccured); }

LooseValue CustomSource::GetTextResult(bool& executionErrorOccured) { return Request(false, executionErrorOccured); }

LooseValue CustomSource::Request(bool numeric, bool& executionErrorOccured) {
    BeginRequest();
    if (!SourceFolderReachable()) {
        executionErrorOccured = true;
        return LooseValue();
    }
    executionErrorOccured = false;
    LooseValue v = GetValue(numeric);
    if (walk_.active) walk_.lastEnd = endDate_;
    return v;
}

LooseValue CustomSource::GetValue(bool numeric) {
    LooseValue result = LooseValue::null();
    try {
        if (Logs(7)) Log((numeric ? "Get Numeric value for " : "Get Text value for ") + sourceStatistic_, 7);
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

// Hands the window's records to the engine, in array order. The sorted
// array and a data array in time order hold them as one run, handed over in
// place; otherwise the data array is searched through a time index, and its
// window records are handed on in array order, every one of them (reading
// order need not be time order when files are listed out of time order).
void CustomSource::LoadRecords(bool numeric) {
    CommonTypeArrayStat& e = *engine_;
    e.Init();
    auto passes = [&](const TagFilterRow& r) {
        return !numeric || r.SourceValue.isDouble() || r.SourceValue.isEmpty() || r.SourceValue.isNumeric();
    };
    auto pass = [&](const TagFilterRow& r) {
        if (passes(r)) e.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
    };
    auto passRun = [&](const std::vector<TagFilterRow>& rows) {
        auto before = [](const TagFilterRow& r, DateTime t) { return r.TimeStamp < t; };
        const auto lo = std::lower_bound(rows.begin(), rows.end(), startDate_, before);
        const auto hi = std::lower_bound(lo, rows.end(), endDate_, before);
        if (std::all_of(lo, hi, passes)) {
            e.AddRecords(std::span<const TagFilterRow>(rows.data() + (lo - rows.begin()), static_cast<std::size_t>(hi - lo)));
            return;
        }
        for (auto it = lo; it != hi; ++it) pass(*it);
    };
    if (sorted_) {
        passRun(sortedArray_);
        return;
    }
    if (inTimeOrder_) {
        passRun(dataArray_);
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
