/*
 * Runs the import command from the command line: it checks the arguments, fills an ImportRequest
 * with a date range, an optional super-user login callback and the progress and stop hooks, then
 * hands it to ImportAsRequested and turns the result into an exit status. The range comes from the
 * configured fixed dates or from --from and --to; when neither is given, the run takes its range
 * unattended. The run lock taken through TakeRunLock, the progress bar and the signal block all
 * live on this function's stack until it returns. A received stop signal decides the status before
 * ImportExitStatus is consulted.
 */
#include "app/ImportCommand.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "orchestration/ImportOrchestration.h"
#include "orchestration/RunRecordWriter.h"
#include "platform/Clock.h"
#include "platform/Signals.h"
#include "targetdb/CommonUISuperUserLogin.h"

namespace {
// A one-line progress bar redrawn in place: variables done of total, the
// current variable and the elapsed time.
class ProgressBar {
public:
    // The clock starts when the bar is made, just before the import, so the elapsed time covers
    // the whole run.
    explicit ProgressBar(std::ostream& err) : err_(err), start_(std::chrono::steady_clock::now()) {}
    // Only a bar that was drawn leaves the cursor in mid-line; the newline puts later messages
    // below it.
    ~ProgressBar() {
        if (drawn_) err_ << "\n" << std::flush;
    }
    void Update(int done, int total, const std::string& variable) {
        const int width = 30;
        // Done 7 of total 20 gives 7*30/20 = 10 '#' and 20 blanks; a total of 0 shows a full bar
        // instead of dividing by zero.
        const int filled = total > 0 ? done * width / total : width;
        const long secs =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
        char elapsed[32];
        // 3725 seconds print as 01:02:05; the hours are not wrapped, so a run past 99 hours widens
        // the field.
        std::snprintf(elapsed, sizeof elapsed, "%02ld:%02ld:%02ld", secs / 3600, (secs / 60) % 60, secs % 60);
        // A long name is cut to 37 characters plus "...", exactly 40, so the line keeps a bounded
        // width.
        std::string name = variable.size() > 40 ? variable.substr(0, 37) + "..." : variable;
        // "\r" returns to the start of the line so each update overwrites the last; "\033[K"
        // clears what a longer earlier line left behind.
        err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(width - filled), ' ') << "] " << done << "/" << total << " " << elapsed
             << " " << name << "\033[K" << std::flush;
        drawn_ = true;
    }

private:
    std::ostream& err_;
    std::chrono::steady_clock::time_point start_;
    bool drawn_ = false;
};
}  // namespace

// Every argument check returns before the run lock is taken, so bad arguments never wait for or
// hold up another run.
int RunImportCommand(ProcessWide& pw, const ImportArgs& args, std::ostream& err) {
    ImportRequest request;
    request.testMode = args.test;
    request.mode = RunMode::CommandLine;
    // The activity line is on standard output; monitoring that reads the
    // record should hear of it where errors go.
    request.recordNotWritten = [&err](const std::string& why) { err << why << "\n"; };
    // --fixed excludes --from and --to, since both would name the range.
    if (args.fixed) {
        if (!args.from.empty() || !args.to.empty()) {
            err << "--fixed imports the configured fixed dates: give it without --from and --to\n";
            return kExitArguments;
        }
        // The range the interactive import takes when it asks for no dates.
        const SettingsReader settings(pw.gConfiguration);
        const Key startKey = Key::AskForDatesFixStartDate;
        const Key endKey = Key::AskForDatesFixEndDate;
        const auto from = settings.Date(startKey);
        const auto to = settings.Date(endKey);
        if (!from || !to) {
            // When both dates fail, the start date is the one reported.
            const Key key = !from ? startKey : endKey;
            err << Path(key) << " is not a date (MM-DD-YYYY HH:MM:SS): '" << pw.gConfiguration.item(key) << "'\n";
            return kExitArguments;
        }
        // This also refuses equal dates: for from == to, from < to is false.
        if (!(*from < *to)) {
            err << Path(startKey) << " (" << pw.gConfiguration.item(startKey) << ") must be before " << Path(endKey)
                << " (" << pw.gConfiguration.item(endKey) << ")\n";
            return kExitArguments;
        }
        request.fixedRange = std::make_pair(*from, *to);
    } else if (!args.from.empty() || !args.to.empty()) {
        // Only one of the pair was given.
        if (args.from.empty() || args.to.empty()) {
            err << "--from and --to go together\n";
            return 2;
        }
        const auto from = TextForms::ParseDate(args.from);
        const auto to = TextForms::ParseDate(args.to);
        if (!from || !to) {
            err << "Dates are written YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]: " << (!from ? args.from : args.to)
                << "\n";
            return 2;
        }
        if (!(*from < *to)) {
            err << "--from must be before --to\n";
            return 2;
        }
        request.fixedRange = std::make_pair(*from, *to);
    } else {
        // Neither --fixed nor --from/--to: the import chooses its range itself.
        request.unattendedRange = true;
    }
    // The two are empty together or filled together; any other mix is refused.
    if (args.velmUser.empty() != args.velmPasswordFile.empty()) {
        err << "--velm-user and --velm-password-file go together\n";
        return kExitArguments;
    }
    if (!args.velmUser.empty()) {
        // The Velm super user that a protected import asks for, given on the command line.
        request.superUserLogin = [&pw, &args, &err](DbConnection& root) -> std::optional<std::string> {
            std::ifstream in(args.velmPasswordFile);
            std::string password;
            // An empty or unreadable file fails here; only the first line is read as the password.
            if (!in || !std::getline(in, password)) {
                const std::string text = "Cannot read the Velm password file " + args.velmPasswordFile;
                pw.gLog.WriteLog(text, 0);
                err << text << "\n";
                return std::nullopt;
            }
            // A file saved with CR LF line ends would otherwise give a password ending in '\r'.
            if (!password.empty() && password.back() == '\r') password.pop_back();
            // Check returns an empty string when the login is accepted, otherwise the reason,
            // which is logged and printed; nullopt tells the import that no login was made.
            const std::string refused = CommonUISuperUserLogin::Check(root, args.velmUser, password);
            if (!refused.empty()) {
                pw.gLog.WriteLog(refused, 0);
                err << refused << "\n";
                return std::nullopt;
            }
            return args.velmUser;
        };
    }
    // One run at a time per program folder: two at once would write every value twice.
    int busyStatus = kExitFailed;
    const auto runLock =
        TakeRunLock(pw, "x27350-cli import", args.wait, "Another import is running in this program folder",
                    "this one was not started.", err, busyStatus);
    // The lock object stays alive until the function returns, covering the whole import.
    if (!runLock) return busyStatus;
    // The bar is declared before the hook that captures it by reference, so it outlives every call
    // of the hook.
    std::unique_ptr<ProgressBar> bar;
    if (args.progress) {
        bar = std::make_unique<ProgressBar>(err);
        request.hooks.onVariable = [&bar](std::int32_t done, std::int32_t total, const std::string& v) {
            bar->Update(done, total, v);
        };
    }
    // Ctrl-C and SIGTERM end the run between two slots, never in the middle of a write.
    Signals::ScopedTerminateBlock terminate;
    request.hooks.shouldStop =
        Signals::ThrottledCheck([&terminate] { return terminate.Received(); }, std::chrono::milliseconds(10));
    ImportRunSummary summary;
    request.summary = &summary;
    const ImportOutcome outcome = ImportAsRequested(pw, request);
    // The bar is destroyed first so that its closing newline comes before the messages below.
    bar.reset();
    // A stop request wins over the import's outcome: the status is the signal's (130 or 143 in the
    // header) even if the import reported success.
    if (terminate.Received()) {
        const std::string text = std::string("The import was stopped on request (") + Signals::LastTerminateName() +
                                 "); the last-run date of the unfinished facility is not stored.";
        pw.gLog.WriteLog(text, 0);
        err << text << "\n";
        return Signals::LastTerminateExitStatus();
    }
    // The activity is on standard output; this failure belongs with the errors as well.
    if (!summary.lastRunNotStored.empty()) err << summary.lastRunNotStored << "\n";
    return ImportExitStatus(outcome, summary);
}

// On failure an empty lockError means another run holds the lock and heldBy names it
// (kExitAnotherRun); otherwise the lock could not be taken at all (kExitFailed). On success
// `status` is left untouched.
std::optional<RunLock> TakeRunLock(ProcessWide& pw, const std::string& what, bool wait, const std::string& busy,
                                   const std::string& notDone, std::ostream& err, int& status) {
    std::string heldBy, lockError;
    auto lock = RunLock::Take(pw.programFolder, what, pw.clock.Now(), wait, heldBy, lockError);
    if (lock) return lock;
    const std::string text = lockError.empty() ? busy + " (" + heldBy + "); " + notDone + " Use --wait to wait for it."
                                               : "Cannot take the run lock of the program folder: " + lockError;
    pw.gLog.WriteLog(text, 0);
    err << text << "\n";
    status = lockError.empty() ? kExitAnotherRun : kExitFailed;
    return std::nullopt;
}

int ImportExitStatus(ImportOutcome outcome, const ImportRunSummary& summary) {
    // The run record divides the outcomes the same way.
    switch (ClassifyRun(outcome, summary, false)) {
        case RunOutcome::Complete:
            return kExitDone;
        case RunOutcome::Incomplete:
            return kExitIncomplete;
        default:
            return kExitFailed;  // ended with errors, or nothing usable to import
    }
}
