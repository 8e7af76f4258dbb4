#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/TagFilterRow.h"

class ParsedFileCache;
struct ProcessWide;

// The source read test: one statistic of one tag over one window, asked of a
// fresh CSV source outside any import.
struct SourceTestInput {
    std::string sourceTag;
    std::string statistic;
    DateTime startDate;
    DateTime endDate;
    std::string filterOp;
    std::string filterTag;
    std::string filterValue;
    LooseValue highRange = LooseValue::null();
    LooseValue lowRange = LooseValue::null();
    LooseValue deadBand = LooseValue::null();
};

struct SourceTestOutcome {
    enum class Kind { Value, Null, ValidationFailed, Unreachable };
    Kind kind = Kind::Null;
    LooseValue value;               // Kind::Value
    std::string validationMessage;  // Kind::ValidationFailed
};

// Creates a source, sets the input, validates, asks for one value (text when
// `text`) without a cache fill, and releases the source, which runs the
// archive and removal of old data files as after an import.
SourceTestOutcome RunSourceReadTest(ProcessWide& pw, const SourceTestInput& input, bool text,
                                    std::shared_ptr<ParsedFileCache> cache = nullptr);
// The same, also giving the records the statistic was computed from (see
// CustomSource::WindowRecords), from the same read: empty when the input
// failed validation or the source could not be reached.
SourceTestOutcome RunSourceReadTest(ProcessWide& pw, const SourceTestInput& input, bool text,
                                    std::vector<TagFilterRow>& records,
                                    std::shared_ptr<ParsedFileCache> cache = nullptr);

// The result's text form: numbers with up to 15 significant digits, counts
// as whole numbers, texts as they are.
std::string SourceTestResultText(const LooseValue& value);

// Shows the outcome in a message box, as the test dialog does.
void ShowSourceTestOutcome(ProcessWide& pw, const SourceTestOutcome& outcome, bool text);
