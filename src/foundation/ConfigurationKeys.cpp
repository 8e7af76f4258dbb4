#include "foundation/ConfigurationKeys.h"

#include "foundation/CustomConfiguration.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsTable.h"
#include "foundation/ZEPConfiguration.h"

namespace {

// The rows from `first` up to, not including, `end` (all when none).
void DefineRows(ZEPConfiguration& c, DateTime now, const std::string& programFolder, Key first,
                std::optional<Key> end) {
    for (const SettingsTable::Row& row : SettingsTable::Rows()) {
        if (row.key < first || (end && row.key >= *end)) continue;
        c.DefineTree(std::string(row.path), SettingsTable::DefaultValue(row, now, programFolder));
    }
}

}  // namespace

// The source's keys come last in the file, from the X27350 section on.
void DefineGeneralTree(ZEPConfiguration& c, DateTime now) {
    DefineRows(c, now, std::string(), Key::SectionOptions, Key::SectionX27350);
}

void DefineCustomTree(ZEPConfiguration& c, const std::string& programFolder) {
    DefineRows(c, DateTime(), programFolder, Key::SectionX27350, std::nullopt);
}

void DefineAllKeys(ZEPConfiguration& config, DateTime now, const std::string& programFolder) {
    DefineRows(config, now, programFolder, Key::SectionOptions, std::nullopt);
}
