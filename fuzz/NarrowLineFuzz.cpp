// The narrow line parser on any line with any column settings: never a
// crash, records only for the source and filter tags, none before the start.
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/ProcessWide.h"
#include "source/CustomSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ProcessWide& pw = FuzzProcess();
    FuzzBytes in{data, size};
    ApplyLineSettings(pw, in.Take());
    const std::uint8_t cols = in.Take();
    // Both columns run from -1 to 6. For example, cols 0x1A gives tag column 1, value column 2 and
    // filter tag P1.
    const long tagColumn = static_cast<long>(cols & 7) - 1;
    const long valueColumn = static_cast<long>((cols >> 3) & 7) - 1;
    pw.gConfiguration.setItem("X27350\\SOURCE_DATA_FORMAT", "NARROW");

    CustomSource source(pw);
    source.SourceTag("FT101");
    // With bit 6 set, the filter tag is the source tag itself.
    source.FilterTag((cols & 0x40) ? "FT101" : "P1");
    source.StartDate(DateTime::fromParts(2024, 3, 15));
    source.enddate(DateTime::fromParts(2024, 3, 16));
    const std::string text = in.Rest();
    std::size_t start = 0;
    // `<=` also parses the text after the last newline, so an empty input is one empty line and a
    // trailing newline adds a final empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool ok = false;
        source.BuildDataArrayNarrow(std::string_view(text).substr(start, end - start), tagColumn, valueColumn, ok);
        start = end + 1;
    }
    // A kept row must not be earlier than the start, and each of its values must be either empty
    // or a double.
    for (const TagFilterRow& r : source.DataArray()) {
        if (r.TimeStamp < source.StartDate()) std::abort();
        if (!r.SourceValue.isEmpty() && !r.SourceValue.isDouble()) std::abort();
        if (!r.FilterValue.isEmpty() && !r.FilterValue.isDouble()) std::abort();
    }
    return 0;
}
