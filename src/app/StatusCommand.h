#pragma once

#include <iosfwd>
#include <memory>

struct ProcessWide;
class ZEPntSvcCM;

// `status`: the state of the configured service and the tail of its current
// session log, newest line first. `bytes` <= 0 takes "OPTIONS\REFRESH_LOGSIZE".
int RunStatusCommand(ProcessWide& pw, long bytes, std::ostream& out, std::shared_ptr<ZEPntSvcCM> manager = nullptr);
