/*
 * Reads the test window's samples through the source read test and marks each one against the
 * range limits and the dead band. The read fills TagFilterRow records, which become samples in the
 * same order and are then marked in one pass.
 */
#include "source/SourceSamples.h"

#include "base/TextForms.h"

namespace {

// A number, or a text that reads as one; nothing for empty and Null.
std::optional<double> NumberOf(const LooseValue& v) {
    if (v.isDouble()) return v.asDouble();
    if (v.isInteger()) return static_cast<double>(v.asInteger());
    if (v.isText()) return TextForms::ParseNumber(v.text());
    return std::nullopt;
}

}  // namespace

SourceSampleRead ReadSourceSamples(ProcessWide& pw, const SourceTestInput& input, bool text,
                                   std::shared_ptr<ParsedFileCache> cache) {
    SourceSampleRead read;
    std::vector<TagFilterRow> records;
    read.outcome = RunSourceReadTest(pw, input, text, records, std::move(cache));
    const bool filtered = !input.filterTag.empty();
    read.samples.reserve(records.size());
    for (TagFilterRow& r : records) {
        SourceSample s;
        s.time = r.TimeStamp;
        // The number is taken before the next line moves the value out of the record.
        s.number = NumberOf(r.SourceValue);
        // A minute that only the filter tag had (narrow files) reads as a blank source value, as the engine takes it.
        s.value = r.SourceValue.isNull() ? LooseValue() : std::move(r.SourceValue);
        if (filtered)
            s.filterValue = r.FilterValue.isNull() ? LooseValue() : std::move(r.FilterValue);
        else
            s.filterValue = LooseValue::null();
        read.samples.push_back(std::move(s));
    }
    MarkSamples(read.samples, input);
    return read;
}

void MarkSamples(std::vector<SourceSample>& samples, const SourceTestInput& input) {
    const std::optional<double> high = NumberOf(input.highRange);
    const std::optional<double> low = NumberOf(input.lowRange);
    const std::optional<double> deadBand = NumberOf(input.deadBand);
    std::optional<double> previous;
    for (SourceSample& s : samples) {
        // Both flags are cleared first, so marking the same samples a second time starts over.
        s.outsideRange = false;
        s.dropInDeadBand = false;
        if (!s.number) continue;
        const double v = *s.number;
        if ((high && v > *high) || (low && v < *low)) {
            s.outsideRange = true;
            continue;
        }
        // previous holds the last in-range number, because out-of-range and non-numeric samples
        // skip the assignment. With a dead band of 0.5 and previous 10, a value of 9.6 is marked
        // (a drop of 0.4) and 9 is not (a drop of 1).
        if (deadBand && previous && *previous > v && *previous - v <= *deadBand) s.dropInDeadBand = true;
        previous = v;
    }
}
