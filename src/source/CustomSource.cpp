#include "source/CustomSource.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/StatisticTable.h"
#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/Processors.h"
#include "source/NarrowLineReader.h"
#include "source/SourceOldFileStep.h"
#include "source/WideLineReader.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// What the exception in flight says; to be called in a handler only.
std::string FailureText() {
    try {
        throw;
    } catch (const ZepError& e) {
        return e.text();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

}  // namespace

CustomSource::CustomSource(ProcessWide& pw, std::shared_ptr<ParsedFileCache> cache)
    : pw_(pw),
      log_(pw),
      settings_(pw.gConfiguration),
      walk_(cache ? std::move(cache) : std::make_shared<ParsedFileCache>()),
      wide_(pw.gConfiguration.item(Key::SourceDataFormat) == "WIDE"),
      sorted_(SettingsReader(pw.gConfiguration).Flag(Key::SortedArray)),
      readThreads_(UsableProcessors()) {
    // Until a tag names one, the folder is the configured root, so that the
    // old-file step of an object that never saw a tag stays in the data folder.
    sourceFolder_ = FolderOf(std::nullopt);
}

CustomSource::~CustomSource() { ArchiveAndRemoveOldFiles(pw_, sourceFolder_); }

// ---- settings ----------------------------------------------------------------

namespace {
std::string WithoutFolder(const std::string& tag) {
    const auto p = tag.find("@@");
    return p == std::string::npos ? tag : tag.substr(p + 2);
}
}  // namespace

TakenReadSettings TakeReadSettings(const VariableReadSettings& settings) {
    TakenReadSettings taken{settings, std::nullopt};
    taken.read.sourceStatistic = TextForms::Upper(settings.sourceStatistic);
    if (const auto p = settings.sourceTag.find("@@"); p != std::string::npos) {
        taken.subfolder = settings.sourceTag.substr(0, p);
        taken.read.sourceTag = settings.sourceTag.substr(p + 2);
    }
    taken.read.filterTag = WithoutFolder(settings.filterTag);
    return taken;
}

std::string CustomSource::FolderOf(const std::optional<std::string>& subfolder) const {
    std::string folder = pw_.gConfiguration.item(Key::SourceDataPath);
    if (folder.empty() || !IsSeparator(folder.back())) folder += '\\';
    if (subfolder) folder += *subfolder + "\\";
    return folder;
}

void CustomSource::VariableSettings(const VariableReadSettings& settings) {
    TakenReadSettings taken = TakeReadSettings(settings);
    static_cast<VariableReadSettings&>(query_) = std::move(taken.read);
    sourceFolder_ = FolderOf(taken.subfolder);
}

// ---- life cycle ----------------------------------------------------------------

void CustomSource::PrepareForNextVariable() {
    cacheFilled_ = false;
    arrayBuilt_ = false;
    planFill_ = false;
    walk_.Stop();
}

void CustomSource::KeepFileIndex(const std::string& file) {
    if (file.empty()) {
        index_.reset();
    } else if (!index_ || index_->File() != file) {
        index_ = std::make_shared<DataFileIndex>(file);
        indexSettingsKnown_ = false;
    }
}

void CustomSource::PrepareForNextFacility(double, double, double) {
    if (index_) {
        // Another process's import may have written it since.
        try {
            const std::string note = index_->Refresh();
            if (!note.empty()) log_.Log(note, 4);
            indexSettingsKnown_ = false;
        } catch (...) {
            // Memory ran out reading it: what was read is checked entry by
            // entry, and what is missing only costs its decoding.
        }
    }
    arrayBuilt_ = false;
    plan_.reset();
    planFill_ = false;
    walk_.Reset();
    handOver_.Reset();
    array_.Clear();
    lastDataDate_ = DateTime();
    hold_ = true;
    prepareFailed_ = false;
    // A source renewed for every import starts with nothing reported; a kept
    // one has no other point at which a new import shows.
    bool kept = true;
    try {
        kept = SettingsText::Boolean(pw_.gConfiguration.item(Key::StaticCommonImport)).value_or(true);
    } catch (...) {
    }
    if (kept) reports_.Clear();
}

bool CustomSource::Validate() {
    prepareFailed_ = false;
    try {
        validationMessage_.clear();
        const std::string& statistic = query_.sourceStatistic;
        if (!IsKnownStatistic(statistic)) {
            validationMessage_ = "Validation Error : Unsupported Statistic '" + statistic + "'";
        } else if (query_.sourceTag.empty()) {
            validationMessage_ = "Validation Error : Must provide a non-empty Scada Tag";
        }
        if (!validationMessage_.empty()) {
            log_.Activity(validationMessage_, 1);
            return false;
        }
        handOver_.Create(&pw_.gLog);
        return true;
    } catch (...) {
        // No verdict on the query: the requests try again and, failing,
        // answer with an execution error rather than no value.
        ReportFailure("preparing the source query");
        handOver_.Reset();
        prepareFailed_ = true;
        return true;
    }
}

bool CustomSource::CacheFill(bool& executionErrorOccured) {
    executionErrorOccured = false;
    executionErrorText_.clear();
    executionErrorLasts_ = false;
    cacheFilled_ = true;
    arrayBuilt_ = false;
    try {
        // The fill looks at the folder afresh; the value requests that follow go on from it.
        walk_.Start(WalkNow());
        planFill_ = false;
        if (PlanForWalk()) {
            // The planned totals answer the requests; the array is built
            // only for one that falls outside the plan.
            planFill_ = true;
            planFillBuilt_ = false;
            fillStart_ = query_.startDate;
            fillEnd_ = query_.endDate;
            return true;
        }
        arrayBuilt_ = BuildDataArray(executionErrorOccured, BuildFor::CacheFill);
    } catch (...) {
        ReportFailure("reading source data");
        walk_.Stop();
        executionErrorOccured = true;
    }
    return arrayBuilt_ || executionErrorOccured;
}

bool CustomSource::HoldLastRunDate() {
    if (pw_.gNTServiceMode && hold_) {
        log_.Log("Last Run Date was not changed because there were no data updates", 0);
    }
    ArchiveAndRemoveOldFiles(pw_, sourceFolder_);
    SaveFileIndex();
    return hold_;
}

void CustomSource::SaveFileIndex() noexcept {
    if (!index_) return;
    try {
        if (const auto why = index_->Save()) {
            log_.Log("The index of the data files " + index_->File() + " could not be written: " + *why, 1);
        }
    } catch (...) {
        // A cache: the next import decodes what it would have saved.
    }
}

std::string CustomSource::LogCustomSourceQuery() {
    const SourceQuery& s = query_;
    std::string q;
    q += "[SourceTag:] " + s.sourceTag + "\t";
    q += "[SourceStat:] " + s.sourceStatistic + "\t";
    q += "[Date >= :] " + TextForms::DisplayDate(s.startDate) + " [ AND Date < :] " +
         TextForms::DisplayDate(s.endDate) + "\t";
    q += "[LowRange:] " + s.lowRange.toText() + "\t";
    q += "[HighRange:] " + s.highRange.toText() + "\t";
    q += "[DeadBand:] " + s.deadBand.toText() + "\t";
    q += "[FilterTag:] " + s.filterTag + "\t";
    q += "[FilterOp:] " + s.filterOp + "\t";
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
        SplitCsvFields(headerLine, SeparatorChar(pw_.gConfiguration.item(Key::DataDelimiter)), fields);
    }
    return ColumnOf(tag, headerLine, fields);
}

long CustomSource::ColumnOf(const std::string& tag, std::string_view header, std::span<const FieldSpan> fields) {
    long answer = -1;
    if (wide_) {
        if (TextForms::IsNumeric(tag)) {
            log_.Log("Wide format: column number is: " + tag, 7);
            answer = Need(WholeSetting(tag));
        } else {
            if (log_.Logs(7)) {
                log_.Log("Wide format: find this: " + TextForms::Upper(tag) + " in the string: " + LogExcerpt(header),
                         7);
            }
            const long i = FieldNamed(header, fields, tag);
            if (i >= 0) {
                answer = i + 1;
                if (log_.Logs(7)) log_.Log("Found: " + TextForms::Upper(tag) + " at: " + std::to_string(i), 7);
            }
        }
    } else {
        log_.Log("Get column for narrow format data file", 7);
        answer = Need(WholeSetting(pw_.gConfiguration.item(Key::DataTagCol)));
    }
    if (answer < 0 && log_.Logs(7)) log_.Log("Did not find: " + TextForms::Upper(tag), 7);
    return answer;
}

void CustomSource::BuildDataArrayWide(std::string_view line, long sourceColumn, long filterColumn, bool& stop,
                                      bool& ok) {
    WideLineReader reader(log_, array_, ReadWindow{query_.startDate, query_.endDate});
    reader.ApplyText(line, CurrentLineLayout(pw_.gConfiguration, 0), sourceColumn, filterColumn, stop, ok);
}

void CustomSource::BuildDataArrayNarrow(std::string_view line, long tagColumn, long valueColumn, bool& ok) {
    NarrowLineReader reader(log_, array_, ReadWindow{query_.startDate, query_.endDate}, query_.sourceTag,
                            query_.filterTag);
    bool stop = false;
    reader.ApplyText(line, CurrentLineLayout(pw_.gConfiguration, 0), tagColumn, valueColumn, stop, ok);
}

// ---- reading the data files ----------------------------------------------------

bool CustomSource::EveryLine() const {
    switch (readPath_) {
        case SourceReadPath::Decoded:
            return false;
        case SourceReadPath::LineByLine:
            return true;
        case SourceReadPath::Automatic:
            break;
    }
    // Where the log takes a line for every data line (its date and values in
    // the wide format, its row in the narrow), only a read of every line
    // writes them.
    return wide_ ? log_.Logs(9) : log_.Logs(7);
}

WalkFor CustomSource::WalkNow() const {
    return WalkFor{pw_.gConfiguration.Generation(), sourceFolder_, query_.sourceTag, query_.filterTag};
}

void CustomSource::BeginRequest() {
    const WalkFor now = WalkNow();
    if (!walk_.GoesOn(now, query_.startDate)) walk_.Start(now);
}

bool CustomSource::BuildDataArray(bool& executionError, BuildFor purpose) {
    executionError = false;
    try {
        if (log_.Logs(5)) log_.Log("ArrayBuilt started", 5);
        array_.Clear();
        if (!walk_.Active()) walk_.Start(WalkNow());
        const ReadSettings& st = settings_.Current();
        if (log_.Logs(4))
            log_.Log("Get path: " + TextForms::PathExcerpt(sourceFolder_) + ", and filename: " + LogExcerpt(st.mask),
                     4);

        const ReadWindow window{query_.startDate, query_.endDate, purpose == BuildFor::Request && !cacheFilled_};
        WideLineReader wideReader(log_, array_, window, &reports_);
        NarrowLineReader narrowReader(log_, array_, window, query_.sourceTag, query_.filterTag, &reports_);
        DataLineReader& reader = wide_ ? static_cast<DataLineReader&>(wideReader) : narrowReader;
        std::vector<WalkFile>& files = walk_.Files(sourceFolder_, st.mask);
        NoteDeadFiles();
        LineLayout layout = st.layout;
        const bool everyLine = EveryLine();
        const bool quiet = !log_.Logs(7);
        for (WalkFile& wf : files) {
            // Everything but the window's lines was done for this file earlier in the walk.
            if (quiet && wf.silent && reader.WindowMisses(*wf.decoded, wf.tags)) continue;
            const std::string& name = wf.name;
            const DataFileName file{name, wf.path};
            if (!wf.reportedFound) {
                filesFound_.insert(wf.path);
                wf.reportedFound = true;
            }
            if (log_.Logs(7)) log_.Log("File in progress: " + name, 7);
            const bool headerExists = Need(st.headerRowExists);
            const long headerRows = headerExists ? Need(st.numberHeaderRows) : 0;
            layout.headerRows = static_cast<std::size_t>(std::max(headerRows, 0L));
            if (LeftAlone(wf, reader, layout)) continue;

            if (!walk_.LookUpFile(wf, layout, st, wide_, everyLine)) {
                // Moved or deleted since the folder was listed: it holds nothing to read.
                log_.Log("File no longer exists, skipped: " + name, 4);
                filesSkipped_[wf.path] = name;
                continue;
            }
            LearnFile(wf, layout);
            const std::string& textNote = wf.text ? wf.text->TextNote() : wf.decoded->TextNote();
            if (!textNote.empty() && reports_.FirstTime(wf.path, wf.text ? wf.text->Stamp() : wf.decoded->Stamp(),
                                                        BrokenLineReports::kUndecodable)) {
                log_.Activity("Data file " + LogExcerpt(name) + ": " + textNote, 1);
            }
            const std::size_t lineCount = wf.text ? wf.text->LineCount() : wf.decoded->LineCount();
            if (lineCount <= layout.headerRows) {
                // Empty, or still being written (a header, or part of one):
                // nothing to read yet, and nothing that could name the columns.
                log_.Log((lineCount == 0 ? "File is empty, skipped: " : "File has no data lines, skipped: ") + name, 4);
                filesSkipped_[wf.path] = name;
                continue;
            }
            auto headerText = [&](std::size_t i) { return wf.text ? wf.text->LineText(i) : wf.decoded->HeaderText(i); };

            std::string_view header;
            if (layout.headerRows > 0) {
                if (log_.Logs(7)) {
                    for (std::size_t i = 0; i < layout.headerRows; ++i) {
                        log_.Log("Header line " + std::to_string(i + 1) + " = " + LogExcerpt(headerText(i)), 7);
                    }
                }
                header = headerText(0);
            }

            if (!wf.columnsKnown || log_.Logs(7)) {
                std::vector<FieldSpan> headerFields;
                SplitCsvFields(header, layout.separator, headerFields);
                wf.sourceColumn = ColumnOf(query_.sourceTag, header, headerFields);
                if (wf.sourceColumn >= 0) {
                    wf.secondColumn = -1;
                    if (wide_) {
                        if (!query_.filterTag.empty())
                            wf.secondColumn = ColumnOf(query_.filterTag, header, headerFields);
                    } else {
                        wf.secondColumn = Need(st.resultColumn);
                    }
                }
                wf.columnsKnown = true;
            }
            const long sourceColumn = wf.sourceColumn;
            const long secondColumn = wf.secondColumn;
            if (sourceColumn < 0) {
                log_.Activity("Error in file " + LogExcerpt(name) + ": could not find source tag " + query_.sourceTag +
                                  " in " + LogExcerpt(header),
                              1);
                tagsMissed_.insert(query_.sourceTag);
                if (Need(st.searchAllFiles)) continue;
                tagsNotBuilt_.insert(query_.sourceTag);
                return false;
            }
            tagsSeen_.insert(query_.sourceTag);
            if (log_.Logs(7)) {
                log_.Log("Source Tag Column = " + std::to_string(sourceColumn) +
                             ", Filter Tag Column = " + std::to_string(secondColumn),
                         7);
            }
            if (!everyLine && wf.decoded && reader.DecodedServes(*wf.decoded, sourceColumn, secondColumn)) {
                reader.ReadDecoded(*wf.decoded, wf.tags, file, sourceColumn, secondColumn);
                wf.silent = wf.decoded->KeptLines().empty();
            } else {
                if (!wf.text && !walk_.LookUpText(wf, layout)) {
                    log_.Log("File no longer exists, skipped: " + name, 4);
                    filesSkipped_[wf.path] = name;
                    continue;
                }
                reader.ReadFileLines(*wf.text, file, sourceColumn, secondColumn);
            }
            if (!wf.reportedRead) {
                filesRead_.insert(wf.path);
                wf.reportedRead = true;
            }
            if (log_.Logs(7)) log_.Log("Processed file: " + name, 7);
        }
        if (sorted_) array_.SortArrayDates();
        if (log_.Logs(5)) log_.Log("Array Builder finished", 5);
        return true;
    } catch (const DataFileReadError& e) {
        ReportFailure("reading source data");
        if (FileSystem::RetryCannotClear(e.errorNumber())) {
            executionErrorLasts_ = true;
            executionErrorText_ = "Cannot read the data file " + LogExcerpt(e.path()) + ": " + e.reason() + ".";
        }
    } catch (...) {
        ReportFailure("reading source data");
    }
    // What failed is looked at afresh by the next request.
    walk_.Stop();
    executionError = true;
    return false;
}

DataFileIndex* CustomSource::IndexFor(const LineLayout& layout) {
    if (!index_) return nullptr;
    const std::uint64_t generation = pw_.gConfiguration.Generation();
    if (!indexSettingsKnown_ || indexGeneration_ != generation) {
        index_->UseSettings(DataFileIndex::SettingsKey(wide_, layout));
        indexGeneration_ = generation;
        indexSettingsKnown_ = true;
    }
    return index_.get();
}

bool CustomSource::LeftAlone(WalkFile& wf, const DataLineReader& reader, const LineLayout& layout) {
    // A file read earlier in the walk is at hand: the index would save nothing.
    if (!index_ || wf.looked) return false;
    if (!wf.indexLooked) LookUpIndex(wf, layout);
    if (!wf.indexKnown || !reader.MinutesMiss(wf.indexFirst, wf.indexLast)) return false;
    if (!wf.reportedFound) {
        filesFound_.insert(wf.path);
        wf.reportedFound = true;
    }
    if (!wf.reportedLeftAlone) {
        filesLeftAlone_.insert(wf.path);
        // Its header names the tag, as a read of it would have found.
        tagsSeen_.insert(query_.sourceTag);
        wf.reportedLeftAlone = true;
    }
    if (log_.Logs(7)) {
        log_.Log("File left alone, its lines from " + TextForms::DisplayDate(DateTime::fromSeconds(wf.indexFirst)) +
                     " to " + TextForms::DisplayDate(DateTime::fromSeconds(wf.indexLast)) +
                     " are outside the window: " + wf.name,
                 7);
    }
    return true;
}

void CustomSource::LookUpIndex(WalkFile& wf, const LineLayout& layout) {
    wf.indexLooked = true;
    DataFileIndex* index = IndexFor(layout);
    // A file that cannot be looked at is read, which tells why.
    const auto stamp = DataFolder::StampOf(wf.path);
    if (!stamp) return;
    const DataFileIndex::Entry* e = index->Find(wf.path, *stamp);
    // Out of time order, or without the tag in its header (which a read
    // reports, and which may end the build): read as it always was.
    if (!e || !e->inTimeOrder || IndexedColumn(index->Header(*e), layout) < 0) return;
    wf.indexKnown = true;
    wf.indexFirst = e->first;
    wf.indexLast = e->last;
}

long CustomSource::IndexedColumn(std::string_view header, const LineLayout& layout) {
    if (!wide_) {
        const auto column = settings_.Current().tagColumn;
        return column ? *column : -1;
    }
    const std::string& tag = query_.sourceTag;
    if (TextForms::IsNumeric(tag)) {
        const auto column = WholeSetting(tag);
        return column ? *column : -1;
    }
    std::vector<FieldSpan> fields;
    SplitCsvFields(header, layout.separator, fields);
    const long i = FieldNamed(header, fields, tag);
    return i < 0 ? -1 : i + 1;
}

void CustomSource::LearnFile(WalkFile& wf, const LineLayout& layout) {
    if (!index_ || wf.indexKnown || wf.indexLearned) return;
    wf.indexLearned = true;
    DataFileIndex* index = IndexFor(layout);
    if (wf.decoded)
        index->Learn(wf.path, *wf.decoded);
    else if (wf.text)
        index->Learn(wf.path, *wf.text);
}

void CustomSource::NoteDeadFiles() {
    for (const DeadFile& d : walk_.DeadFiles()) {
        filesFound_.insert(d.path);
        filesSkipped_[d.path] = d.name;
        if (reports_.FirstTime(d.path, {}, BrokenLineReports::kWholeFile)) {
            log_.Activity("Data file " + LogExcerpt(d.name) +
                              " cannot be read and is skipped: it is a link to no file (" + d.reason + ")",
                          1);
        }
    }
}

void CustomSource::ReportFailure(const char* during) const noexcept {
    try {
        log_.Activity(std::string("Error while ") + during + ": " + FailureText(), 1);
    } catch (...) {
        // Nothing left to say it with; the caller's execution error still tells.
    }
}

// ---- value requests ----------------------------------------------------------------

LooseValue CustomSource::GetDoubleResult(bool& executionErrorOccured) { return Request(true, executionErrorOccured); }

LooseValue CustomSource::GetTextResult(bool& executionErrorOccured) { return Request(false, executionErrorOccured); }

LooseValue CustomSource::Request(bool numeric, bool& executionErrorOccured) {
    executionErrorOccured = false;
    try {
        BeginRequest();
        executionErrorText_.clear();
        executionErrorLasts_ = false;
        // The source root is looked at once per walk.
        if (!walk_.RootReachable(settings_.Current().root)) {
            executionErrorText_ = walk_.UnreachableText();
            executionErrorLasts_ = walk_.UnreachableLasts();
            executionErrorOccured = true;
            return LooseValue();
        }
        // A Validate that failed for no fault of the query is tried again.
        if (prepareFailed_ && !Validate()) return LooseValue::null();
        if (prepareFailed_) {
            executionErrorOccured = true;
            return LooseValue();
        }
        LooseValue v = GetValue(numeric, executionErrorOccured);
        if (executionErrorOccured) return LooseValue();
        walk_.RequestEnded(query_.endDate);
        return v;
    } catch (...) {
        ReportFailure("reading source data");
    }
    walk_.Stop();
    executionErrorOccured = true;
    return LooseValue();
}

LooseValue CustomSource::GetValue(bool numeric, bool& executionError) {
    if (log_.Logs(7)) {
        log_.Log((numeric ? "Get Numeric value for " : "Get Text value for ") + query_.sourceStatistic, 7);
    }
    const CommonTypeArrayStat::Totals* planned = numeric ? PlannedTotals() : nullptr;
    if (!planned && planFill_ && !planFillBuilt_) {
        BuildPlannedFill(executionError);
        if (executionError) {
            log_.Activity("Execution Error occured reading source data - \r\nEnsure tag (" + query_.sourceTag +
                              ") is valid and there are data files for this tag",
                          1);
            return LooseValue();
        }
    }
    if (!planned && (!cacheFilled_ || !arrayBuilt_)) {
        arrayBuilt_ = BuildDataArray(executionError, BuildFor::Request);
        if (executionError) {
            log_.Activity("Execution Error occured reading source data - \r\nEnsure tag (" + query_.sourceTag +
                              ") is valid and there are data files for this tag",
                          1);
            return LooseValue();
        }
    }
    if (!planned && !arrayBuilt_) {
        log_.Activity("Unable to build data array - see log", 1);
        return LooseValue::null();
    }
    if (!handOver_.Engine()) return LooseValue::null();  // not validated: there is nothing to compute with
    LooseValue result = LooseValue::null();
    try {
        result = planned ? handOver_.ValueFromTotals(query_, *planned)
                         : handOver_.GetValue(numeric, query_, array_, sorted_);
    } catch (const ZepError& e) {
        // The statistic has no value for this window (a range limit or filter
        // value that is no number, a meter roll-over it cannot follow, an
        // overflow); the data were read.
        log_.Log("No value of " + query_.sourceStatistic + " for " + query_.sourceTag + " from " +
                     TextForms::DisplayDate(query_.startDate) + " to " + TextForms::DisplayDate(query_.endDate) + ": " +
                     e.text(),
                 1);
        return LooseValue::null();
    }
    if (numeric && !result.isNull() && !result.isEmpty()) {
        hold_ = false;
        if (query_.endDate > lastDataDate_) lastDataDate_ = query_.endDate;
    }
    return result;
}

// ---- reads planned for the facility ------------------------------------------

void CustomSource::PlanReads(std::vector<PlannedRead> reads) {
    plan_.reset();
    planReported_ = false;
    planWalk_ = 0;
    planGroup_ = nullptr;
    // Where the log follows the reads, or every line is read, they are read as usual.
    if (reads.empty() || log_.Logs(4) || EveryLine()) return;
    try {
        const ReadSettings& st = settings_.Current();
        auto plan = std::make_unique<PlannedSlotTotals>();
        for (PlannedRead& r : reads) {
            TakenReadSettings taken = TakeReadSettings(r);
            // The plan holds the windows from here on.
            const std::vector<std::pair<DateTime, DateTime>> windows = std::move(r.windows);
            if (taken.subfolder) continue;  // the files of another folder
            SourceQuery q;
            static_cast<VariableReadSettings&>(q) = std::move(taken.read);
            plan->Add(q, windows, wide_);
        }
        reads.clear();
        reads.shrink_to_fit();
        if (plan->GroupCount() == 0) return;
        PlanReadSpec spec;
        planFolder_ = FolderOf(std::nullopt);
        spec.folder = FileSystem::NativePath(planFolder_);
        spec.mask = st.mask;
        spec.wide = wide_;
        spec.layout = st.layout;
        const long headerRows = Need(st.headerRowExists) ? Need(st.numberHeaderRows) : 0;
        spec.layout.headerRows = static_cast<std::size_t>(std::max(headerRows, 0L));
        if (!wide_) {
            if (!st.tagColumn || !st.resultColumn || *st.tagColumn < 1 || *st.resultColumn < 1) return;
            spec.tagColumn = *st.tagColumn;
            spec.valueColumn = *st.resultColumn;
        }
        spec.threads = readThreads_;
        spec.files = walk_.Cache().get();
        spec.index = IndexFor(spec.layout);
        if (!plan->Fold(spec)) return;
        planGeneration_ = st.generation;
        plan_ = std::move(plan);
    } catch (...) {
        // Only a forecast: the reads themselves meet and report what failed.
        plan_.reset();
    }
}

const PlannedSlotTotals::Group* CustomSource::PlanForWalk() {
    if (!plan_) return nullptr;
    if (planWalk_ == walk_.Serial()) return planGroup_;
    planWalk_ = walk_.Serial();
    planGroup_ = nullptr;
    planHint_ = 0;
    const ReadSettings& st = settings_.Current();
    if (st.generation != planGeneration_ || sourceFolder_ != planFolder_ || log_.Logs(4) || EveryLine()) {
        return nullptr;
    }
    const PlannedSlotTotals::Group* group = plan_->GroupOf(query_);
    // The plan keeps what its reads take of the totals: a read of another
    // statistic of the same rows reads as usual.
    if (!group || !group->Answers(query_.sourceStatistic)) return nullptr;
    // The folder as the plan read it: the same files, those it read
    // unchanged. The files it left alone are taken as it found them, at the
    // facility's start: their lines missed every window of the facility, and
    // a file changed since is read by the next import. (Looking at each of
    // them, or listing the folder, for every variable would cost a wake-up
    // import in proportion to the days the folder keeps: the folder's own
    // settled time stamp, unchanged, says that its entries are the same.)
    const std::vector<PlannedFile>& planned = plan_->Files();
    const auto& folderStamp = plan_->SettledFolderStamp();
    if (!folderStamp || DataFolder::StampOf(FileSystem::NativePath(planFolder_)) != folderStamp) {
        const std::vector<WalkFile>& files = walk_.Files(sourceFolder_, st.mask);
        NoteDeadFiles();
        if (files.size() != planned.size()) return nullptr;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].path != planned[i].path) return nullptr;
        }
    }
    for (const PlannedFile& f : planned) {
        if (f.leftAlone) continue;
        const auto stamp = DataFolder::StampOf(f.path);
        if (!stamp || !(*stamp == f.stamp)) return nullptr;
    }
    // As a build of the walk would have: every file found, and read or left
    // alone (once per plan and run report: the same files every time).
    if (!planReported_) {
        for (const PlannedFile& f : planned) {
            filesFound_.insert(f.path);
            (f.leftAlone ? filesLeftAlone_ : filesRead_).insert(f.path);
        }
        planReported_ = true;
    }
    planGroup_ = group;
    return group;
}

const CommonTypeArrayStat::Totals* CustomSource::PlannedTotals() {
    const PlannedSlotTotals::Group* group = PlanForWalk();
    if (!group) return nullptr;
    // A filled cache holds the rows of the fill's window only.
    if (planFill_ && (query_.startDate < fillStart_ || query_.endDate > fillEnd_)) return nullptr;
    return PlannedSlotTotals::Find(*group, query_.startDate, query_.endDate, planHint_);
}

void CustomSource::BuildPlannedFill(bool& executionError) {
    planFillBuilt_ = true;
    const DateTime start = query_.startDate;
    const DateTime end = query_.endDate;
    query_.startDate = fillStart_;
    query_.endDate = fillEnd_;
    arrayBuilt_ = BuildDataArray(executionError, BuildFor::CacheFill);
    query_.startDate = start;
    query_.endDate = end;
}

std::vector<TagFilterRow> CustomSource::WindowRecords(bool numeric) {
    if (!arrayBuilt_) return {};
    return EngineHandOver::WindowRecords(numeric, query_.startDate, query_.endDate, array_, sorted_);
}

SourceRunReport CustomSource::TakeRunReport() {
    // The next request looks at the folder afresh, so that the files of a
    // walk that went on across the report are counted again.
    walk_.Stop();
    SourceRunReport report;
    report.known = true;
    report.filesFound = static_cast<std::int32_t>(filesFound_.size());
    report.filesRead = static_cast<std::int32_t>(filesRead_.size());
    for (const std::string& path : filesLeftAlone_) {
        if (!filesRead_.count(path)) ++report.filesLeftAlone;
    }
    // A file passed over once (still being written, say) and read later in the run lost nothing.
    for (const auto& [path, name] : filesSkipped_) {
        if (!filesRead_.count(path)) report.filesSkipped.push_back(name);
    }
    for (const std::string& tag : tagsMissed_) {
        if (!tagsSeen_.count(tag) && !tagsNotBuilt_.count(tag)) report.tagsInNoFile.push_back(tag);
    }
    report.tagsNotRead.assign(tagsNotBuilt_.begin(), tagsNotBuilt_.end());
    filesFound_.clear();
    filesRead_.clear();
    filesLeftAlone_.clear();
    planReported_ = false;
    filesSkipped_.clear();
    tagsSeen_.clear();
    tagsMissed_.clear();
    tagsNotBuilt_.clear();
    return report;
}
