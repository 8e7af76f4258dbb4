#pragma once

#include <iosfwd>
#include <memory>
#include <string>

struct ProcessWide;
class ZEPntSvcCM;

// Exit statuses of `status`, those of `systemctl is-active`, so that scripts
// written for the one work with the other:
constexpr int kStatusRunning = 0;     // the service is active
constexpr int kStatusNotRunning = 3;  // stopped, failed, starting or stopping
constexpr int kStatusUnknown = 4;     // no such unit, or its state cannot be read

// `status`: the state of the configured service and the tail of its current
// session log, newest line first, on `out`; why the state is unknown on
// `err`. `bytes` <= 0 takes "OPTIONS\REFRESH_LOGSIZE". One of the statuses above.
int RunStatusCommand(ProcessWide& pw, long bytes, std::ostream& out, std::ostream& err,
                     std::shared_ptr<ZEPntSvcCM> manager = nullptr);

// `status --json`: one JSON object on `out` with the program folder, the
// service's name, state and exit status (and why the state is unknown),
// the current session log, and the run record of the last import (null
// when there is none; a record that cannot be read is null with the reason
// beside it). Why the state is unknown also goes to `err`. The statuses above.
int RunStatusJsonCommand(ProcessWide& pw, std::ostream& out, std::ostream& err,
                         std::shared_ptr<ZEPntSvcCM> manager = nullptr);

// The status above for a state text of the service control wrapper. A paused
// (frozen) service is still active to the service manager.
int StatusExitCode(const std::string& stateText);
