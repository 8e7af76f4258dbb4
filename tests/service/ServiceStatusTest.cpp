/*
 * Checks the single status line ServiceStatusLine builds from a ServiceStatusState and the current
 * time, with one table row for each way the last scheduled import ended, plus the running and
 * scheduler-off states. The helpers build times in March 2024 and ScheduledImportResult values,
 * and the lambda wraps a result with a next wake time. The rows pin these rules: a count appears
 * only outside test mode, singular for one; a run's detail loses its final period; times on a day
 * other than now gain their date; a running import replaces the rest; and a switched-off scheduler
 * drops the next import.
 */
#include <gtest/gtest.h>

#include "service/ServiceStatus.h"

namespace {
// Only day, hour and minute vary; year and month stay fixed, so rows differ just by day and time.
DateTime At(int day, int h, int m) { return DateTime::fromParts(2024, 3, day, h, m); }

using Ending = ScheduledImportResult::Ending;

// The defaults give a run started at 13:00 on day 5, two minutes before the test's now, so the
// line shows just the time.
ScheduledImportResult Ended(Ending ending, std::int64_t values = 0, std::string detail = {}, bool test = false,
                            DateTime started = At(5, 13, 0)) {
    ScheduledImportResult r;
    r.started = started;
    r.ending = ending;
    r.valuesWritten = values;
    r.detail = std::move(detail);
    r.testMode = test;
    return r;
}
}  // namespace

// The line `systemctl status` shows, for each way the last wake-up ended.
TEST(ServiceStatusLine, TellsHowTheLastImportEndedAndWhenTheNextIsDue) {
    // Now shares its day with the default start and next wake, which is why most rows print bare
    // times.
    const DateTime now = At(5, 13, 2);
    struct Case {
        const char* name;
        ServiceStatusState state;
        std::string expected;
    };
    // The default next wake of 14:00 on day 5 prints as "14:00"; the first row moves it to 13:15.
    auto state = [](std::optional<ScheduledImportResult> last, DateTime next = At(5, 14, 0)) {
        ServiceStatusState s;
        s.last = std::move(last);
        s.nextWake = next;
        return s;
    };
    // The importing row keeps a complete last run and a next wake, yet its expected line shows
    // only the start time of the running import.
    ServiceStatusState importing = state(Ended(Ending::Complete, 3));
    importing.importing = At(5, 13, 1);
    // With the scheduler off, the expected line keeps the last import but has no next import.
    ServiceStatusState off = state(Ended(Ending::Complete, 3));
    off.schedulerOn = false;
    ServiceStatusState offBeforeAnyImport = state(std::nullopt);
    offBeforeAnyImport.schedulerOn = false;
    const Case cases[] = {
        {"no import yet", state(std::nullopt, At(5, 13, 15)), "waiting; next import 13:15"},
        {"complete", state(Ended(Ending::Complete, 459)), "last import 13:00: complete, 459 values; next import 14:00"},
        {"one value", state(Ended(Ending::Complete, 1)), "last import 13:00: complete, 1 value; next import 14:00"},
        {"no value", state(Ended(Ending::Complete, 0)), "last import 13:00: complete, 0 values; next import 14:00"},
        {"test run: no count", state(Ended(Ending::Complete, 0, {}, true)),
         "last import 13:00: complete (test mode, Velm not modified); next import 14:00"},
        {"problems: the run's line, run on",
         state(Ended(Ending::Problems, 12, "Import finished with problems: 2 variable(s) failed validation.")),
         "last import 13:00: Import finished with problems: 2 variable(s) failed validation; next import 14:00"},
        {"problems in a test run",
         state(Ended(Ending::Problems, 0, "Import finished with problems: 1 source read(s) failed.", true)),
         "last import 13:00: Import finished with problems: 1 source read(s) failed (test mode, Velm not modified); "
         "next import 14:00"},
        {"failed", state(Ended(Ending::Failed)), "last import 13:00: failed (see the session log); next import 14:00"},
        {"failed, with why its last run is not stored",
         state(Ended(Ending::Failed, 0, "The last run date 03-06-2024 00:00:00 could not be saved in /f/x27350.xml.")),
         "last import 13:00: failed, The last run date 03-06-2024 00:00:00 could not be saved in /f/x27350.xml; next "
         "import 14:00"},
        {"not started", state(Ended(Ending::NotStarted)),
         "last import 13:00: not started (see the session log); next import 14:00"},
        {"nothing to import", state(Ended(Ending::NothingToImport)),
         "last import 13:00: nothing to import; next import 14:00"},
        {"stopped", state(Ended(Ending::Stopped)),
         "last import 13:00: stopped on request before its end; next import 14:00"},
        {"skipped", state(Ended(Ending::Skipped, 0, "another import holds the program folder (process 7)")),
         "last import 13:00: skipped, another import holds the program folder (process 7); next import 14:00"},
        {"configuration unreadable", state(Ended(Ending::ConfigurationUnreadable)),
         "last import 13:00: not run, the configuration could not be read (see the session log); next import 14:00"},
        {"other days show their date", state(Ended(Ending::Complete, 5, {}, false, At(4, 6, 0)), At(6, 6, 0)),
         "last import 2024-03-04 06:00: complete, 5 values; next import 2024-03-06 06:00"},
        {"an import running", importing, "importing since 13:01"},
        {"scheduler off", off, "scheduler off (SIGUSR1); last import 13:00: complete, 3 values"},
        {"scheduler off before any import", offBeforeAnyImport, "scheduler off (SIGUSR1); no import yet"},
    };
    // Streaming the row name labels whichever case fails.
    for (const Case& c : cases) EXPECT_EQ(ServiceStatusLine(c.state, now), c.expected) << c.name;
}
