#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "source/CommonTestSource.h"

class ParsedFileCache;
struct ProcessWide;

// One sample of the source tag in the test window, as the statistics engine
// takes it, with what the range limits and the dead band make of it.
struct SourceSample {
    DateTime time;
    LooseValue value;        // as read: a number, a text or empty (a blank field)
    LooseValue filterValue;  // the filter tag's value of the same minute; Null without a filter tag
    // The value as a number, when it is one (a numeric text included).
    std::optional<double> number;
    // Beyond the high or the low range limit: left out of every numeric statistic.
    bool outsideRange = false;
    // Lower than the sample before it (the last numeric one within the range
    // limits) by no more than the dead band: a drop that INVENTORY does not
    // count. The filter is not looked at.
    bool dropInDeadBand = false;
};

struct SourceSampleRead {
    SourceTestOutcome outcome;
    std::vector<SourceSample> samples;  // in the order the engine takes them (time order, as a rule)
};

// The source read test of `input` (RunSourceReadTest) with the samples its
// statistic was computed from, from one read of the data files: the tag's
// samples in [start, end), numeric ones only unless `text`. No samples when
// the input fails validation or the source cannot be reached.
SourceSampleRead ReadSourceSamples(ProcessWide& pw, const SourceTestInput& input, bool text,
                                   std::shared_ptr<ParsedFileCache> cache = nullptr);

// Marks the samples against the input's range limits and dead band (limits
// or a dead band that are not numbers mark nothing).
void MarkSamples(std::vector<SourceSample>& samples, const SourceTestInput& input);
