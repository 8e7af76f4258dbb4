/*
 * Runs one read of a variable's source settings as a test, outside any import, and shows the
 * outcome in a message box. RunTest builds a CustomSource from the input, validates it, asks for a
 * text or a number result and sorts it into a SourceTestOutcome. The two overloads differ only in
 * whether the window's records are collected as well. ShowSourceTestOutcome gives each kind of
 * outcome its own message.
 */
#include "source/CommonTestSource.h"

#include "foundation/ProcessWide.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "source/CustomSource.h"

namespace {

// Copies only the settings used to read. The dates are set on the source separately.
VariableReadSettings ReadSettingsOf(const SourceTestInput& in) {
    VariableReadSettings r;
    r.sourceTag = in.sourceTag;
    r.sourceStatistic = in.statistic;
    r.filterTag = in.filterTag;
    r.filterOp = in.filterOp;
    r.filterValue = in.filterValue;
    r.highRange = in.highRange;
    r.lowRange = in.lowRange;
    r.deadBand = in.deadBand;
    return r;
}

SourceTestOutcome RunTest(ProcessWide& pw, const SourceTestInput& in, bool text, std::vector<TagFilterRow>* records,
                          std::shared_ptr<ParsedFileCache> cache) {
    SourceTestOutcome out;
    CustomSource source(pw, std::move(cache));
    source.VariableSettings(ReadSettingsOf(in));
    source.StartDate(in.startDate);
    source.enddate(in.endDate);
    // A failed validation returns before any read, so no records are taken.
    if (!source.Validate()) {
        out.kind = SourceTestOutcome::Kind::ValidationFailed;
        out.validationMessage = source.ValidationMessage();
        return out;
    }
    bool executionError = false;
    const LooseValue v = text ? source.GetTextResult(executionError) : source.GetDoubleResult(executionError);
    // An execution error decides the outcome whatever the value holds. A null or empty value
    // counts as Null.
    if (executionError) {
        out.kind = SourceTestOutcome::Kind::Unreachable;
    } else if (v.isNull() || v.isEmpty()) {
        out.kind = SourceTestOutcome::Kind::Null;
    } else {
        out.kind = SourceTestOutcome::Kind::Value;
        out.value = v;
    }
    // Taken while the source still holds the data array of the read.
    if (records && !executionError) *records = source.WindowRecords(!text);
    return out;
}

}  // namespace

SourceTestOutcome RunSourceReadTest(ProcessWide& pw, const SourceTestInput& in, bool text,
                                    std::shared_ptr<ParsedFileCache> cache) {
    return RunTest(pw, in, text, nullptr, std::move(cache));
}

SourceTestOutcome RunSourceReadTest(ProcessWide& pw, const SourceTestInput& in, bool text,
                                    std::vector<TagFilterRow>& records, std::shared_ptr<ParsedFileCache> cache) {
    // The list is cleared first, so a failed validation or read leaves it empty instead of stale.
    records.clear();
    return RunTest(pw, in, text, &records, std::move(cache));
}

std::string SourceTestResultText(const LooseValue& value) { return value.toText(); }

void ShowSourceTestOutcome(ProcessWide& pw, const SourceTestOutcome& outcome, bool text) {
    const std::string title = text ? "Text Result" : "Double Result";
    switch (outcome.kind) {
        case SourceTestOutcome::Kind::ValidationFailed:
            pw.gMsgBoxHandler.ZepMsgBox("Input Validation Failed. Try different input.", MsgBox::OkOnly);
            break;
        case SourceTestOutcome::Kind::Unreachable:
            pw.gMsgBoxHandler.ZepMsgBox("Unable to Connect To Source", MsgBox::OkOnly);
            break;
        case SourceTestOutcome::Kind::Null:
            // Only the Null and Value messages carry the result's title; the two failure messages
            // are shown without one.
            pw.gMsgBoxHandler.ZepMsgBox("[NULL]", MsgBox::OkOnly, title);
            break;
        case SourceTestOutcome::Kind::Value:
            pw.gMsgBoxHandler.ZepMsgBox(SourceTestResultText(outcome.value), MsgBox::OkOnly, title);
            break;
    }
}
