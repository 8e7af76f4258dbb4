/*
 * Builds the service's status line from a ServiceStatusState. A running import takes precedence.
 * Otherwise the line gives the last import's start and ending, followed by the next wake or, with
 * the scheduler off, that note instead. Times drop their date when they fall on the same day as
 * now.
 */
#include "service/ServiceStatus.h"

#include "base/TextForms.h"

namespace {
// "13:00", or "2024-03-05 13:00" on another day than `now`.
std::string When(DateTime t, DateTime now) {
    const std::string iso = TextForms::IsoDateTime(t);  // yyyy-mm-dd hh:mm:ss
    // Relies on the fixed ISO layout: hh:mm starts at character 11, and the first 16 characters
    // are the date plus hh:mm.
    return t.date() == now.date() ? iso.substr(11, 5) : iso.substr(0, 16);
}

std::string Ending(const ScheduledImportResult& r) {
    using E = ScheduledImportResult::Ending;
    std::string text;
    switch (r.ending) {
        case E::Complete:
            if (r.testMode) return "complete (test mode, Velm not modified)";
            // The count picks singular or plural: 1 gives "1 value" and 459 gives "459 values".
            return "complete, " + std::to_string(r.valuesWritten) + (r.valuesWritten == 1 ? " value" : " values");
        case E::Problems:
            text = r.detail;
            // The line is a sentence of its own; here it runs on.
            if (!text.empty() && text.back() == '.') text.pop_back();
            if (text.empty()) text = "finished with problems (see the session log)";
            return r.testMode ? text + " (test mode, Velm not modified)" : text;
        case E::Failed:
            text = r.detail;
            if (!text.empty() && text.back() == '.') text.pop_back();
            // A detail of "Disk full." becomes "failed, Disk full".
            return text.empty() ? "failed (see the session log)" : "failed, " + text;
        case E::NotStarted:
            return "not started (see the session log)";
        case E::NothingToImport:
            return "nothing to import";
        case E::Stopped:
            return "stopped on request before its end";
        case E::Skipped:
            return r.detail.empty() ? "skipped" : "skipped, " + r.detail;
        case E::ConfigurationUnreadable:
            return "not run, the configuration could not be read (see the session log)";
    }
    // Reached only for a value outside the listed endings, and then the ending text is empty.
    return {};
}
}  // namespace

std::string ServiceStatusLine(const ServiceStatusState& s, DateTime now) {
    if (s.importing) return "importing since " + When(*s.importing, now);
    std::string last;
    if (s.last) last = "last import " + When(s.last->started, now) + ": " + Ending(*s.last);
    // No next import is shown here, since no tick will come while the scheduler is off.
    if (!s.schedulerOn) return "scheduler off (SIGUSR1); " + (last.empty() ? std::string("no import yet") : last);
    const std::string next = "next import " + When(s.nextWake, now);
    // With no import yet and a wake at 13:15 today, this gives "waiting; next import 13:15".
    return last.empty() ? "waiting; " + next : last + "; " + next;
}
