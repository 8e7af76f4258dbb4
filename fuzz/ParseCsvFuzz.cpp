// The line splitter on any bytes: every field lies inside the line, the
// count matches, and the string form agrees with the offsets.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzProcess.h"
#include "source/CsvLineParsing.h"
#include "source/ParsedDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in{data, size};
    const std::string separator = (in.Take() & 1) ? "," : "\t";
    const std::string line = in.Rest();

    std::vector<std::string> values;
    const int n = ParseCSV01(line, values, separator);
    std::vector<FieldSpan> spans;
    const std::size_t m = SplitCsvFields(line, SeparatorChar(separator), spans);
    if (n < 1 || static_cast<std::size_t>(n) != values.size() || m != values.size()) std::abort();
    std::vector<FieldSpan> byState;
    if (SplitCsvFieldsByState(line, SeparatorChar(separator), byState) != m) std::abort();
    for (std::size_t i = 0; i < m; ++i) {
        if (spans[i].offset > line.size() || spans[i].length > line.size() - spans[i].offset) std::abort();
        if (FieldText(line, spans[i]) != values[i]) std::abort();
        if (FieldText(line, byState[i]) != values[i]) std::abort();
    }

    // The same bytes as a whole file: every line is split the same way.
    LineLayout layout;
    layout.separator = SeparatorChar(separator);
    const auto file = ParsedDataFile::Parse(line, layout);
    if (!file) std::abort();
    for (std::size_t i = 0; i < file->LineCount(); ++i) {
        const std::string_view text = file->LineText(i);
        if (text.find('\n') != std::string_view::npos) std::abort();
        std::vector<FieldSpan> again;
        SplitCsvFields(text, layout.separator, again);
        if (again.size() != file->Fields(i).size()) std::abort();
    }
    return 0;
}
