#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/DateTime.h"

// How a scheduled import ended, as the service's status line tells it.
struct ScheduledImportResult {
    enum class Ending {
        Complete,
        // Ran to its end but lost or left something out: `detail` is the
        // run's problems line.
        Problems,
        Failed,
        NotStarted,
        NothingToImport,
        // Ended between two slots because the service is being stopped.
        Stopped,
        // Not run: `detail` says why (another import holds the program folder).
        Skipped,
        // Not run: the configuration could not be read again.
        ConfigurationUnreadable,
    };
    DateTime started;
    Ending ending = Ending::Complete;
    // A test run: Velm was not modified, so no count is shown.
    bool testMode = false;
    std::int64_t valuesWritten = 0;
    std::string detail;
};

// What the status line is made of.
struct ServiceStatusState {
    std::optional<ScheduledImportResult> last;
    // An import is running, since this moment.
    std::optional<DateTime> importing;
    // False once SIGUSR1 switched the scheduler off.
    bool schedulerOn = true;
    DateTime nextWake;
};

// The one line `systemctl status` shows for the service, e.g.
//   "last import 13:00: complete, 459 values; next import 14:00"
//   "waiting; next import 13:15"
// Times of another day than `now` show their date too.
std::string ServiceStatusLine(const ServiceStatusState& state, DateTime now);
