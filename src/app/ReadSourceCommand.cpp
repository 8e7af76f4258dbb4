/*
 * Registers the read-source subcommand and runs it. CLI11 binds every option into a ReadSourceArgs
 * as plain strings and flags. RunReadSource turns these into a SourceTestInput, parsing the window
 * bounds with ParseMoment and the range limits with ParseLimit, and exits with 2 on the first
 * malformed one before anything is read. The read then goes to ReadSourceSamples or
 * RunSourceReadTest while activity messages go to `err`. The outcome's kind picks what is printed
 * and the exit code.
 */
#include "app/ReadSourceCommand.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <regex>
#include <tuple>
#include <vector>

#include "app/CliOutput.h"
#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "source/CommonTestSource.h"
#include "source/SourceSamples.h"

namespace {

// Tries the ISO form first, then month/day/year. Both forms need hours and minutes, and the
// seconds default to 0. The patterns check only digit counts, so "2024-02-30 10:00" matches but
// validParts rejects it and the result is nullopt. Example: "3/7/2024 9:05" gives y=2024, mo=3,
// d=7, h=9, mi=5, s=0.
std::optional<DateTime> ParseMoment(const std::string& text) {
    // Compiled once per process. Surrounding whitespace is allowed, and the date and time may be
    // split by a space or a 'T'.
    static const std::regex iso(R"(^\s*(\d{4})-(\d{2})-(\d{2})[ T](\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)");
    static const std::regex us(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)");
    std::smatch m;
    int y, mo, d;
    if (std::regex_match(text, m, iso)) {
        y = std::stoi(m[1]);
        mo = std::stoi(m[2]);
        d = std::stoi(m[3]);
    } else if (std::regex_match(text, m, us)) {
        mo = std::stoi(m[1]);
        d = std::stoi(m[2]);
        y = std::stoi(m[3]);
    } else {
        return std::nullopt;
    }
    // Groups 4 to 6 are the time in both patterns, so one extraction serves either match.
    const int h = std::stoi(m[4]), mi = std::stoi(m[5]);
    const int s = m[6].matched ? std::stoi(m[6]) : 0;
    if (!DateTime::validParts(y, mo, d, h, mi, s)) return std::nullopt;
    return DateTime::fromParts(y, mo, d, h, mi, s);
}

// Empty text means "not given" (Null); anything else must be a number.
bool ParseLimit(const std::string& option, const std::string& text, LooseValue& value, std::ostream& err) {
    if (text.empty()) {
        value = LooseValue::null();
        return true;
    }
    // The error names the option, so the user sees which of --high, --low or --deadband was
    // rejected.
    const auto n = TextForms::ParseNumber(text);
    if (!n) {
        err << option << " must be a number: " << text << "\n";
        return false;
    }
    value = LooseValue(*n);
    return true;
}

// The third column appears only when a filter tag was given. Every row has the same number of
// fields as the header, with each value passed through CsvField.
void PrintSamples(const std::vector<SourceSample>& samples, bool filtered, std::ostream& out) {
    out << (filtered ? "Time,Value,FilterValue\n" : "Time,Value\n");
    for (const SourceSample& s : samples) {
        out << TextForms::IsoDateTime(s.time) << ',' << CsvField(s.value.toText());
        if (filtered) out << ',' << CsvField(s.filterValue.toText());
        out << '\n';
    }
}

}  // namespace

CLI::App* AddReadSourceCommand(CLI::App* app, ReadSourceArgs& a) {
    CLI::App* cmd =
        app->add_subcommand("read-source", "Read one statistic of one tag from the data files (source test)");
    cmd->add_option("--tag", a.tag, "SCADA tag (FOLDER@@TAG for a subfolder)")->required();
    cmd->add_option("--stat", a.stat, "Statistic (AVERAGE, TOTAL, FIRST, ...)")->required();
    cmd->add_option("--from", a.from, "Window start, \"YYYY-MM-DD HH:MM[:SS]\" or \"MM/DD/YYYY HH:MM[:SS]\"")
        ->required();
    cmd->add_option("--to", a.to, "Window end (excluded), same forms")->required();
    cmd->add_option("--filter-tag", a.filterTag, "Filter tag");
    cmd->add_option("--filter-op", a.filterOp, "Filter operator (=, <, <=, >, >=, <>, CYCLESTO)");
    cmd->add_option("--filter-value", a.filterValue, "Filter value");
    cmd->add_option("--high", a.high, "High range limit");
    cmd->add_option("--low", a.low, "Low range limit");
    cmd->add_option("--deadband", a.deadband, "Dead band");
    cmd->add_flag("--text", a.text, "Ask for a text result instead of a number");
    cmd->add_flag("--samples", a.samples,
                  "Print the samples the statistic is computed from as CSV (time, value, filter tag's value) instead "
                  "of the value");
    return cmd;
}

int RunReadSource(ProcessWide& pw, const ReadSourceArgs& a, std::ostream& out, std::ostream& err) {
    SourceTestInput in;
    in.sourceTag = a.tag;
    in.statistic = a.stat;
    in.filterTag = a.filterTag;
    in.filterOp = a.filterOp;
    in.filterValue = a.filterValue;
    const auto from = ParseMoment(a.from);
    const auto to = ParseMoment(a.to);
    // One message template covers both bounds. --from is checked before --to, so only the first
    // malformed one is reported.
    for (const auto& [option, text, value] : {std::tuple{"--from", a.from, from}, std::tuple{"--to", a.to, to}}) {
        if (!value) {
            err << option << " must be \"YYYY-MM-DD HH:MM[:SS]\" or \"MM/DD/YYYY HH:MM[:SS]\": " << text << "\n";
            return 2;
        }
    }
    in.startDate = *from;
    in.endDate = *to;
    // Short-circuit evaluation reports only the first malformed limit and leaves the later ones
    // unparsed.
    if (!ParseLimit("--high", a.high, in.highRange, err) || !ParseLimit("--low", a.low, in.lowRange, err) ||
        !ParseLimit("--deadband", a.deadband, in.deadBand, err)) {
        return 2;
    }

    // Activity reported through `pw` during the read goes to `err` through this object. The same
    // object is later asked whether the validation message was already shown.
    ErrActivity activity(err);
    ScopedActivitySink swap(pw, &activity);
    SourceSampleRead read;
    // In samples mode the outcome comes with the samples. Otherwise only the outcome is filled and
    // `read.samples` stays empty.
    if (a.samples)
        read = ReadSourceSamples(pw, in, a.text);
    else
        read.outcome = RunSourceReadTest(pw, in, a.text);
    const SourceTestOutcome& r = read.outcome;
    // Samples are printed only after a successful read (Null or Value). A validation failure or an
    // unreachable source falls through to the switch, so both modes report errors with the same
    // text and exit codes.
    if (a.samples && (r.kind == SourceTestOutcome::Kind::Null || r.kind == SourceTestOutcome::Kind::Value)) {
        PrintSamples(read.samples, !in.filterTag.empty(), out);
        return 0;
    }
    switch (r.kind) {
        case SourceTestOutcome::Kind::ValidationFailed:
            // Prevents printing the same validation message twice when the activity sink has
            // already shown it.
            if (!activity.Shown(r.validationMessage)) err << r.validationMessage << "\n";
            err << "Input Validation Failed. Try different input.\n";
            return 2;
        case SourceTestOutcome::Kind::Unreachable:
            err << "Unable to Connect To Source\n";
            return 1;
        case SourceTestOutcome::Kind::Null:
            out << "[NULL]\n";
            return 0;
        case SourceTestOutcome::Kind::Value:
            out << SourceTestResultText(r.value) << "\n";
            return 0;
    }
    // Reached only for a kind not handled by the switch.
    return 1;
}
