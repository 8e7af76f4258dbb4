#pragma once

#include <map>
#include <string>

struct ProcessWide;
class ZEPConfiguration;

// What the running program took from the settings and must take again when
// they change: the session log's verbosity and retention, and the source
// settings the data source kept between imports was made with. Noted before
// the settings are changed.
struct SettingsInUse {
    static SettingsInUse Of(const ZEPConfiguration& config);

    std::string verbosity;
    std::string keepLogsFor;
    std::map<std::string, std::string> source;
};

// The settings changed (a settings dialog applied, or `config` stored): the
// process-wide CSV and cloud values are copied again, a kept data source made
// from other source settings is dropped so that the next import makes a new
// one, and the session log follows a new verbosity or retention at once.
void RenewAfterSettingsChange(ProcessWide& pw, const SettingsInUse& before);
