// The wide line parser on any line with any column settings: never a crash,
// at most one record per line, and nothing stored outside the window.
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/ProcessWide.h"
#include "source/CustomSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ProcessWide& pw = FuzzProcess();
    FuzzBytes in{data, size};
    ApplyLineSettings(pw, in.Take());
    const std::uint8_t cols = in.Take();
    const long sourceColumn = static_cast<long>(cols & 7) - 1;
    const long filterColumn = static_cast<long>((cols >> 3) & 7) - 1;
    pw.gConfiguration.setItem("X27350\\SOURCE_DATA_FORMAT", "WIDE");

    CustomSource source(pw);
    source.StartDate(DateTime::fromParts(2024, 3, 15));
    source.enddate(DateTime::fromParts(2024, 3, 16));
    const std::string text = in.Rest();
    // Each physical line of the input is one data line.
    std::size_t start = 0;
    std::size_t lines = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool stop = false, ok = false;
        source.BuildDataArrayWide(std::string_view(text).substr(start, end - start), sourceColumn, filterColumn, stop,
                                  ok);
        ++lines;
        if (stop && !ok) std::abort();
        start = end + 1;
    }
    if (source.DataArray().size() > lines) std::abort();
    for (const TagFilterRow& r : source.DataArray()) {
        if (r.TimeStamp < source.StartDate() || r.TimeStamp > source.enddate()) std::abort();
        if (r.TimeStamp.second() != 0) std::abort();
        long index = -1;
        if (source.FindDateIndex(r.TimeStamp, index)) std::abort();
    }
    return 0;
}
