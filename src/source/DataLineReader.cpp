#include "source/DataLineReader.h"

#include <vector>

#include "source/ParsedDataFile.h"
#include "source/SourceLog.h"

void DataLineReader::ReadFileLines(const ParsedDataFile& file, const std::string& name, long firstColumn,
                                   long secondColumn) {
    const LineLayout& layout = file.Layout();
    for (std::size_t i = layout.headerRows; i < file.LineCount(); ++i) {
        const std::string_view text = file.LineText(i);
        if (log_.Logs(9)) log_.Log("Data line: " + std::string(text), 9);
        const LineView line{text, file.Fields(i), file.LineAt(i).date, layout};
        bool ok = false;
        bool stop = false;
        ApplyLine(line, firstColumn, secondColumn, stop, ok);
        if (!ok) log_.Activity("Error in data from " + name + " on line: " + std::string(text), 1);
        if (stop) break;
    }
}

void DataLineReader::ApplyText(std::string_view text, const LineLayout& layout, long firstColumn, long secondColumn,
                               bool& stop, bool& ok) {
    std::vector<FieldSpan> fields;
    SplitCsvFields(text, layout.separator, fields);
    const LineDate date = ResolveLineDate(text, fields, layout);
    ApplyLine(LineView{text, fields, date, layout}, firstColumn, secondColumn, stop, ok);
}

bool DataLineReader::ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const std::string& name, long firstColumn,
                                   long secondColumn) {
    const std::string_view text = f.KeptText(k);
    bool ok = false;
    bool stop = false;
    ApplyText(text, f.Spec().layout, firstColumn, secondColumn, stop, ok);
    if (!ok) log_.Activity("Error in data from " + name + " on line: " + std::string(text), 1);
    return stop;
}

void DataLineReader::RuntimeError(int number) const {
    log_.Log(std::string(wide_ ? "ERROR: in BuildDataArrayWide(" : "ERROR: in BuildDataArrayNarrow(") +
                 std::to_string(number) + ") " + RuntimeErrorDescription(number),
             0);
}

bool DataLineReader::LineDateOk(const LineView& line, bool& ok) {
    switch (line.date.kind) {
        case LineDate::Kind::Ok:
            if (log_.Logs(9)) log_.Log("Date/Time: " + DateTimeText(line.text, line.fields, line.layout), 9);
            return true;
        case LineDate::Kind::BadDateTime:
            log_.Activity("Bad date/time from input:" + std::string(DateFieldText(line.text, line.fields, line.layout)),
                          7);
            break;
        case LineDate::Kind::BadDateOrTime:
            log_.Activity("Bad date from input: " + std::string(DateFieldText(line.text, line.fields, line.layout)) +
                              " and/or time: " + std::string(TimeFieldText(line.text, line.fields, line.layout)),
                          wide_ ? 7 : 5);
            break;
        case LineDate::Kind::RuntimeError:
            RuntimeError(line.date.errorNumber);
            break;
    }
    ok = false;
    return false;
}
