/*
 * Turns a program folder's run record into one monitoring status line and an exit status.
 * JudgeLastImport first validates the two thresholds, then the record's read state, then rates the
 * age of the last complete import against the thresholds. It then builds the text and the
 * performance data and returns the worse of the outcome status and the age status. AddCheckCommand
 * binds the options to strings, so their validation happens only at judgement time.
 * RunCheckCommand reads the record, judges it at the current time, prints the line and returns the
 * status.
 */
#include "app/CheckCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <ostream>

#include "base/TextForms.h"

namespace {

// 10 × 365 × 24 × 60 = 5,256,000, a number of seven digits, which is the length that Minutes
// accepts.
constexpr long kLargestMinutes = 5256000;  // ten years
// Indexed by the kCheck* status, 0 to 3.
const char* const kStatusWords[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
constexpr std::string_view kProblemsPrefix = "Import finished with problems: ";

// One line for the monitoring system: no line breaks, and no '|', which
// would start the performance data.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '|') {
            out += '/';
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // Control characters and DEL become spaces, so a newline in a problem text cannot
            // split the output.
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string Line(int status, const std::string& text, const std::string& perfData = {}) {
    std::string line = std::string("X27350 ") + kStatusWords[status] + " - " + OneLine(text);
    if (!perfData.empty()) line += " | " + perfData;
    return line;
}

// Minutes as typed: a whole number from 1 to kLargestMinutes, or the default when empty.
std::optional<long> Minutes(const std::string& typed, long fallback, const char* option, std::string& why) {
    const std::string text(TextForms::Trim(typed));
    if (text.empty()) return fallback;
    // Digits only, at most seven of them, so std::stol cannot overflow, and a sign or a decimal
    // point is refused. " 90 " gives 90, "0" is refused and "" gives the default.
    const bool digits = text.size() <= 7 && std::all_of(text.begin(), text.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    const long n = digits ? std::stol(text) : 0;
    if (!digits || n < 1 || n > kLargestMinutes) {
        why = std::string(option) + " takes a whole number of minutes from 1 to " + std::to_string(kLargestMinutes) +
              ", not '" + typed + "'";
        return std::nullopt;
    }
    return n;
}

// "13:00" on the day of `now`, "2024-03-07 13:00" on another.
std::string WhenText(ZonedTime moment, ZonedTime now) {
    const DateTime at = LocalTime(moment);
    const std::string iso = TextForms::IsoDateTime(at);  // yyyy-mm-dd hh:mm:ss
    // The ISO form is "yyyy-mm-dd hh:mm:ss": characters 11 to 15 are "hh:mm" and the first 16 are
    // the date with "hh:mm".
    if (at.date() == LocalTime(now).date()) return iso.substr(11, 5);
    return iso.substr(0, 16);
}

std::string AgeText(std::int64_t seconds) {
    // Truncates at each step: 7199 s gives "119 min ago", 7200 s gives "2 h ago", 172800 s gives
    // "2 days ago", and under 60 s gives "0 min ago".
    const std::int64_t minutes = seconds / 60;
    if (minutes < 120) return std::to_string(minutes) + " min ago";
    if (minutes < 48 * 60) return std::to_string(minutes / 60) + " h ago";
    return std::to_string(minutes / (24 * 60)) + " days ago";
}

int OutcomeStatus(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Complete:
            return kCheckOk;
        case RunOutcome::Incomplete:
        case RunOutcome::Stopped:
            return kCheckWarning;
        case RunOutcome::Failed:
        case RunOutcome::NothingToImport:
            return kCheckCritical;
    }
    // Reached only for a value outside the listed outcomes.
    return kCheckCritical;
}

// "complete, 459 values", "incomplete, 450 values: 1 data file(s) skipped (...)", ...
std::string OutcomeText(const RunRecord& r) {
    std::string problems = r.problems;
    // The prefix is removed only at the start of the text. "Import finished with problems: 1 file
    // skipped." becomes "1 file skipped".
    if (problems.rfind(kProblemsPrefix, 0) == 0) problems.erase(0, kProblemsPrefix.size());
    if (!problems.empty() && problems.back() == '.') problems.pop_back();
    const std::string values = std::to_string(r.valuesWritten) + " values";
    switch (r.outcome) {
        case RunOutcome::Complete:
            return "complete, " + values;
        case RunOutcome::Incomplete:
            return "incomplete, " + values + (problems.empty() ? "" : ": " + problems);
        case RunOutcome::Stopped:
            return "stopped before its end, " + values;
        case RunOutcome::Failed:
            return "failed" + (problems.empty() ? std::string() : ": " + problems);
        case RunOutcome::NothingToImport:
            return "found nothing to import";
    }
    return "failed";
}

}  // namespace

std::string CheckUnknownLine(const std::string& why) { return Line(kCheckUnknown, why); }

CheckVerdict JudgeLastImport(const RunRecordRead& read, const std::string& folder, ZonedTime now,
                             const CheckArgs& args) {
    std::string why;
    const auto warning = Minutes(args.warning, kCheckDefaultWarningMinutes, "--warning", why);
    // The critical threshold is parsed only after a valid warning, so `why` holds the first
    // failure. Equal thresholds are allowed.
    const auto critical = warning ? Minutes(args.critical, kCheckDefaultCriticalMinutes, "--critical", why)
                                  : std::optional<long>();
    if (!warning || !critical) return {kCheckUnknown, Line(kCheckUnknown, why)};
    if (*warning > *critical) {
        return {kCheckUnknown, Line(kCheckUnknown, "--warning (" + std::to_string(*warning) +
                                                       " min) must not be more than --critical (" +
                                                       std::to_string(*critical) + " min)")};
    }
    if (read.state == RunRecordRead::State::Missing) {
        return {kCheckUnknown, Line(kCheckUnknown, "no run recorded in " + folder + " (no " +
                                                       std::string(kRunRecordFileName) + ")")};
    }
    if (read.state == RunRecordRead::State::Damaged || !read.record) {
        return {kCheckUnknown, Line(kCheckUnknown, "the run record " + read.path + " cannot be read: " + read.problem)};
    }
    const RunRecord& r = *read.record;
    const std::int64_t warnSeconds = *warning * 60, critSeconds = *critical * 60;

    // With no complete import recorded, the age stays empty and the status is CRITICAL.
    int ageStatus = kCheckCritical;
    std::optional<std::int64_t> age;
    if (r.lastCompleteEnd) {
        // A record dated after `now` counts as age 0. Both limits are strict: with 60 and 180
        // minutes, 3600 s is OK, 3601 s is WARNING and 10801 s is CRITICAL.
        age = std::max<std::int64_t>(0, now.unixSeconds - r.lastCompleteEnd->unixSeconds);
        ageStatus = *age > critSeconds ? kCheckCritical : (*age > warnSeconds ? kCheckWarning : kCheckOk);
    }
    const std::string limit =
        ageStatus == kCheckCritical   ? " (more than " + std::to_string(*critical) + " min)"
        : ageStatus == kCheckWarning ? " (more than " + std::to_string(*warning) + " min)"
                                      : std::string();

    std::string text = "last import " + WhenText(r.end, now) + " " + OutcomeText(r);
    // When the last import is itself the last complete one, its age follows directly; otherwise
    // the last complete import gets its own clause.
    if (r.outcome == RunOutcome::Complete && age && r.lastCompleteEnd == r.end) {
        text += ", " + AgeText(*age) + limit;
    } else if (age) {
        text += "; last complete import " + WhenText(*r.lastCompleteEnd, now) + ", " + AgeText(*age) + limit;
    } else {
        text += "; no complete import recorded";
    }
    // Age in seconds, or "U" when unknown, followed by the warning and critical limits in seconds.
    // For example: "age=720s;3600;10800 values=459;; problems=0;; duration=35s;;".
    const std::string perfData = "age=" + (age ? std::to_string(*age) + "s" : std::string("U")) + ";" +
                                 std::to_string(warnSeconds) + ";" + std::to_string(critSeconds) +
                                 " values=" + std::to_string(r.valuesWritten) + ";; problems=" +
                                 std::to_string(r.problemCount) + ";; duration=" +
                                 std::to_string(std::max<std::int64_t>(0, r.DurationSeconds())) + "s;;";
    // The statuses run from 0 to 2 here, so the larger number is the worse status.
    const int status = std::max(OutcomeStatus(r.outcome), ageStatus);
    return {status, Line(status, text, perfData)};
}

CLI::App* AddCheckCommand(CLI::App* app, CheckArgs& args) {
    CLI::App* check = app->add_subcommand(
        "check", "Monitoring plugin: the last import as one status line (exit 0 OK to 3 UNKNOWN)");
    check->add_option("--warning", args.warning,
                      "WARNING when the last complete import is older than this many minutes (default " +
                          std::to_string(kCheckDefaultWarningMinutes) + ")")
        ->type_name("MIN");
    check->add_option("--critical", args.critical,
                      "CRITICAL when the last complete import is older than this many minutes (default " +
                          std::to_string(kCheckDefaultCriticalMinutes) + ")")
        ->type_name("MIN");
    check->footer(
        "Reads the run record " + std::string(kRunRecordFileName) +
        " of the program folder only; writes nothing.\n"
        "The last import: complete OK, incomplete (values missing) or stopped WARNING, failed or nothing to\n"
        "import CRITICAL; the worse of that and the age of the last complete import counts.\n"
        "Exit status:\n"
        "  0    OK\n"
        "  1    WARNING\n"
        "  2    CRITICAL (also when no complete import is recorded)\n"
        "  3    UNKNOWN: no run recorded, a record that cannot be read, or bad thresholds");
    return check;
}

int RunCheckCommand(const std::string& folder, const CheckArgs& args, std::ostream& out) {
    // The time is taken at the call, and the age is measured from it.
    const CheckVerdict verdict = JudgeLastImport(ReadRunRecord(folder), folder, ZonedNow(), args);
    out << verdict.line << "\n";
    return verdict.status;
}
