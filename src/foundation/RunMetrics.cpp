/*
 * Turns a run record into Prometheus text-format gauges, picks a per-folder ".prom" file name, and
 * reads the folder label back out of such text. MetricsText builds the text through Exposition,
 * which labels every sample with the escaped folder. FolderLabelOf undoes that escaping on the
 * first sample line that carries the label.
 */
#include "foundation/RunMetrics.h"

#include "platform/FileSystem.h"

namespace {

// Every outcome gets a sample, 1 for the record's outcome and 0 for the others, in this order.
constexpr RunOutcome kOutcomes[] = {RunOutcome::Complete, RunOutcome::Incomplete, RunOutcome::Failed,
                                    RunOutcome::Stopped, RunOutcome::NothingToImport};

class Exposition {
public:
    // The folder label is escaped once and reused by every sample.
    explicit Exposition(const std::string& folder) : folder_("folder=\"" + EscapeLabelValue(folder) + "\"") {}
    // A metric family: its help and type lines, then its samples.
    void Family(const char* name, const char* help) {
        text_ += std::string("# HELP ") + name + " " + help + "\n";
        text_ += std::string("# TYPE ") + name + " gauge\n";
        name_ = name;
    }
    void Sample(long long value, const std::string& moreLabels = {}) {
        // For example, folder "/srv/a" and duration 12 give
        // x27350_last_run_duration_seconds{folder="/srv/a"} 12.
        text_ += name_ + "{" + folder_ + moreLabels + "} " + std::to_string(value) + "\n";
    }
    const std::string& Text() const { return text_; }

private:
    std::string folder_;
    std::string name_;
    std::string text_;
};

}  // namespace

// Only backslash, double quote and newline are escaped; for example, a"b becomes a\"b.
std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> FolderLabelOf(const std::string& text) {
    const std::string key = "folder=\"";
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        // Lines starting with '#' are skipped, because help text is not a sample.
        if (text[lineStart] != '#') {
            const std::size_t at = text.find(key, lineStart);
            if (at != std::string::npos && at < lineEnd) {
                std::string value;
                for (std::size_t i = at + key.size(); i < lineEnd; ++i) {
                    const char c = text[i];
                    if (c == '"') return value;
                    // A backslash followed by n stands for a newline, and any other escaped
                    // character stands for itself; a backslash at the end of the line is kept as
                    // is.
                    if (c == '\\' && i + 1 < lineEnd) {
                        const char n = text[++i];
                        value += n == 'n' ? '\n' : n;
                    } else {
                        value += c;
                    }
                }
                return std::nullopt;  // no closing quote
            }
        }
        lineStart = lineEnd + 1;
    }
    // No sample line carried a folder label.
    return std::nullopt;
}

std::string MetricsFileName(const std::string& programFolder) {
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name = FileSystem::FileName(folder);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        // Any character outside letters, digits, ".", "_" and "-" becomes "_"; for example, "my
        // site" gives "x27350-my_site.prom".
        if (!plain) c = '_';
    }
    // A folder whose last part is "x27350" keeps the plain file name.
    if (name == "x27350") return "x27350.prom";
    // "." or ".." would name no folder; an empty name is the root.
    if (name.empty() || name == "." || name == "..") name = "_";
    return "x27350-" + name + ".prom";
}

std::string MetricsText(const RunRecord& r) {
    Exposition e(r.folder);
    e.Family("x27350_last_run_info", "Who ran the last import of the program folder (mode: service, cli or window).");
    e.Sample(1, ",mode=\"" + std::string(RunModeText(r.mode)) + "\"");
    e.Family("x27350_last_run_start_timestamp_seconds", "Start of the last import, seconds since 1970-01-01 UTC.");
    e.Sample(r.start.unixSeconds);
    e.Family("x27350_last_run_end_timestamp_seconds", "End of the last import, seconds since 1970-01-01 UTC.");
    e.Sample(r.end.unixSeconds);
    e.Family("x27350_last_run_duration_seconds", "How long the last import took, in seconds.");
    e.Sample(r.DurationSeconds());
    e.Family("x27350_last_run_outcome",
             "How the last import ended: 1 for its outcome, 0 for the others (complete, incomplete, failed, "
             "stopped, nothing-to-import).");
    for (const RunOutcome o : kOutcomes) {
        e.Sample(o == r.outcome ? 1 : 0, ",outcome=\"" + std::string(RunOutcomeText(o)) + "\"");
    }
    // The exit-status family appears only when the record has an exit status, and the
    // last-complete family only when it has a complete run.
    if (r.exitStatus) {
        e.Family("x27350_last_run_exit_status",
                 "Exit status of x27350-cli import for the last import's outcome: 0 complete, 3 values missing, 1 "
                 "failed.");
        e.Sample(*r.exitStatus);
    }
    e.Family("x27350_last_run_values_written", "Values the last import wrote to its target.");
    e.Sample(r.valuesWritten);
    e.Family("x27350_last_run_variables_missing",
             "Variables of the last import whose values are missing: failed validation or could not be read.");
    e.Sample(r.VariablesMissing());
    e.Family("x27350_last_run_problems",
             "Problems of the last import (variables missing, source read errors, skipped data files and "
             "facilities, a failed upload); 0 when it had none.");
    e.Sample(r.problemCount);
    if (r.lastCompleteEnd) {
        e.Family("x27350_last_complete_run_end_timestamp_seconds",
                 "End of the last complete import, seconds since 1970-01-01 UTC.");
        e.Sample(r.lastCompleteEnd->unixSeconds);
    }
    return e.Text();
}
