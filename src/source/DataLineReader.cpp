/*
 * Puts data lines through ApplyLine and reports the ones it rejects. There are three ways in: the
 * lines of a parsed file, one kept line of a decoded file, or bare text. Each builds a LineView of
 * text, fields, resolved date and layout. Faults then share one path. ParserMessage logs the
 * parser-style message, and an activity entry adds the LineFaultText description. Report, used for
 * file lines, first asks reports_ whether this line of this file content is met for the first time
 * and stays silent otherwise. ApplyText has no file, so it always logs.
 */
#include "source/DataLineReader.h"

#include <vector>

#include "source/BrokenLineReports.h"
#include "source/ParsedDataFile.h"
#include "source/SourceLog.h"

// An empty line is described as such whatever its fault. A None fault, like any kind the switch
// does not return from, gives empty text.
std::string LineFaultText(const LineView& line, const LineFault& fault) {
    if (line.text.empty()) return "empty line";
    switch (fault.kind) {
        case LineFault::Kind::None:
            break;
        case LineFault::Kind::Date:
            return DateFaultText(line.text, line.fields, line.layout, line.date);
        case LineFault::Kind::MissingField:
            return "no column " + std::to_string(fault.column) + " for the " + fault.role + ", " +
                   FieldCountText(line.fields.size());
        case LineFault::Kind::NotNumber:
            return "value in column " + std::to_string(fault.column) + " is not a number";
    }
    return std::string();
}

void DataLineReader::ReadFileLines(const ParsedDataFile& file, const DataFileName& name, long firstColumn,
                                   long secondColumn) {
    const LineLayout& layout = file.Layout();
    // Header rows are skipped by starting at layout.headerRows, and the fields and date already
    // stored for each line are reused. A stop from ApplyLine ends the walk after that line's
    // report.
    for (std::size_t i = layout.headerRows; i < file.LineCount(); ++i) {
        const std::string_view text = file.LineText(i);
        if (log_.Logs(9)) log_.Log("Data line: " + LogExcerpt(text), 9);
        const LineView line{text, file.Fields(i), file.LineAt(i).date, layout};
        bool stop = false;
        if (const LineFault fault = ApplyLine(line, firstColumn, secondColumn, stop)) {
            Report(name, file.Stamp(), i, line, fault);
        }
        if (stop) break;
    }
}

// Unlike the file readers, this resolves the fields and date from the text itself. It sets stop
// and ok on every call, with ok false exactly when the line had a fault.
void DataLineReader::ApplyText(std::string_view text, const LineLayout& layout, long firstColumn, long secondColumn,
                               bool& stop, bool& ok) {
    std::vector<FieldSpan> fields;
    SplitCsvFields(text, layout.separator, fields);
    const LineDate date = ResolveLineDate(text, fields, layout);
    const LineView line{text, fields, date, layout};
    stop = false;
    const LineFault fault = ApplyLine(line, firstColumn, secondColumn, stop);
    ok = !fault;
    if (!fault) return;
    ParserMessage(line, fault);
    log_.Activity("Error in data on line: " + LogExcerpt(text) + " (" + LineFaultText(line, fault) + ")", 1);
}

// k indexes the kept lines; KeptLines()[k] is that line's position in the file, which Report shows
// counting from 1. The return value is ApplyLine's stop.
bool DataLineReader::ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const DataFileName& file, long firstColumn,
                                   long secondColumn) {
    const std::string_view text = f.KeptText(k);
    const LineLayout& layout = f.Spec().layout;
    std::vector<FieldSpan> fields;
    SplitCsvFields(text, layout.separator, fields);
    const LineDate date = ResolveLineDate(text, fields, layout);
    const LineView line{text, fields, date, layout};
    bool stop = false;
    if (const LineFault fault = ApplyLine(line, firstColumn, secondColumn, stop)) {
        Report(file, f.Stamp(), f.KeptLines()[k], line, fault);
    }
    return stop;
}

void DataLineReader::Report(const DataFileName& file, const DataFolder::FileStamp& stamp, std::uint64_t line,
                            const LineView& view, const LineFault& fault) const {
    // line counts from 0, and the activity entry shows line + 1. Without reports_, every fault is
    // reported.
    if (reports_ && !reports_->FirstTime(file.path, stamp, line)) return;
    ParserMessage(view, fault);
    log_.Activity("Error in data from " + LogExcerpt(file.name) + " on line: " + LogExcerpt(view.text) + " (line " +
                      std::to_string(line + 1) + ": " + LineFaultText(view, fault) + ")",
                  1);
}

void DataLineReader::ParserMessage(const LineView& view, const LineFault& fault) const {
    // Only a missing field and a RuntimeError date are logged as run-time errors, at level 0. A
    // non-number and a bad date become activity entries at their own levels; for BadDateOrTime the
    // level is 5 in the narrow format and 7 in the wide.
    const bool narrow = format_ == Format::Narrow;
    // A line the parser could not take apart (too few fields, settings that
    // date no line): its run-time error, in the session log.
    auto runtimeError = [&](int number) {
        log_.Log(std::string("ERROR: in ") + (narrow ? "BuildDataArrayNarrow(" : "BuildDataArrayWide(") +
                     std::to_string(number) + ") " + LineFaultText(view, fault),
                 0);
    };
    switch (fault.kind) {
        case LineFault::Kind::None:
            return;
        case LineFault::Kind::MissingField:
            runtimeError(9);  // subscript out of range
            return;
        case LineFault::Kind::NotNumber:
            if (log_.Logs(5)) {
                log_.Activity(
                    "Bad data from input, not numeric: " +
                        LogExcerpt(FieldText(view.text, view.fields[static_cast<std::size_t>(fault.column - 1)])),
                    5);
            }
            return;
        case LineFault::Kind::Date:
            break;
    }
    // A Date fault is described by the line's resolved date kind; an Ok date adds nothing.
    switch (view.date.kind) {
        case LineDate::Kind::Ok:
            return;
        case LineDate::Kind::BadDateTime:
            if (log_.Logs(7)) {
                log_.Activity(
                    "Bad date/time from input:" + LogExcerpt(DateFieldText(view.text, view.fields, view.layout)), 7);
            }
            return;
        case LineDate::Kind::BadDateOrTime: {
            const int level = narrow ? 5 : 7;
            if (log_.Logs(level)) {
                log_.Activity("Bad date from input: " + LogExcerpt(DateFieldText(view.text, view.fields, view.layout)) +
                                  " and/or time: " + LogExcerpt(TimeFieldText(view.text, view.fields, view.layout)),
                              level);
            }
            return;
        }
        case LineDate::Kind::RuntimeError:
            runtimeError(view.date.errorNumber);
            return;
    }
}

// On failure only fault.kind is set; the caller's other fault fields keep their values.
bool DataLineReader::LineDateOk(const LineView& line, LineFault& fault) const {
    if (line.date.kind == LineDate::Kind::Ok) {
        if (log_.Logs(9)) log_.Log("Date/Time: " + LogExcerpt(DateTimeText(line.text, line.fields, line.layout)), 9);
        return true;
    }
    fault.kind = LineFault::Kind::Date;
    return false;
}
