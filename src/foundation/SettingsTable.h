#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"

// The one table of the settings: a row per key of the configuration file,
// in the file's order, with its path, its default and the rule its value
// follows. The configuration's definitions, the typed readers, the batch
// front end's `config` and the settings dialogs all read their key here.
namespace SettingsTable {

// Defaults that depend on when and where the program starts.
enum class Default : std::uint8_t {
    Text,           // the row's text
    ProjectTitle,   // the program's service name
    Yesterday,      // midnight before the start-up day
    DayAgo,         // the start-up moment less one day
    Now,            // the start-up moment
    ArchiveFolder,  // archive/ of the program folder
};

struct Row {
    Key key;
    std::string_view path;
    Default def = Default::Text;
    std::string_view text;  // Default::Text
    SettingRules::Rule rule;
    bool hasRule = false;  // false: the key takes any text
};

std::span<const Row> Rows();
const Row& RowOf(Key key);

// The value a fresh configuration gets for the row.
std::string DefaultValue(const Row& row, DateTime now, const std::string& programFolder);

}  // namespace SettingsTable
