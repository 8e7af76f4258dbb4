/*
 * Holds every setting as a constexpr row of key, path, default and optional rule, built by the
 * Setting helpers from Fixed or Computed defaults and the rule makers of SettingRules::Make. A
 * compile-time check ties each row's position to its Key's value, which lets RowOf and Path index
 * the table directly instead of searching. DefaultValue turns a row's default kind into text for a
 * fresh configuration, using the start-up moment and program folder passed in. Path and KeyOfPath
 * map between keys and their backslash-separated paths in both directions.
 */
#include "foundation/SettingsTable.h"

#include <array>
#include <stdexcept>

#include "base/TextForms.h"
#include "foundation/CustomConfiguration.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"

namespace SettingsTable {

namespace {

using namespace SettingRules::Make;
using SettingRules::Box;
using SettingRules::Choice;
using SettingRules::kLargestWhole;
using SettingRules::Letters;

// A default as written in a row: its kind, and the literal text that only Default::Text uses.
struct DefaultOf {
    Default kind;
    std::string_view text;
};

// A literal default: Fixed("30") becomes {Default::Text, "30"}.
constexpr DefaultOf Fixed(std::string_view text) { return {Default::Text, text}; }
// A default worked out by DefaultValue at start-up; its text stays empty and is never read.
constexpr DefaultOf Computed(Default kind) { return {kind, {}}; }

// A row whose key takes any text: hasRule is false and the rule stays default-constructed, as for
// CSV_OUT_PATH or section rows such as OPTIONS.
constexpr SettingsTable::Row Setting(Key key, std::string_view path, DefaultOf def) {
    return SettingsTable::Row{key, path, def.kind, def.text, SettingRules::Rule{}, false};
}

// A row whose value follows a rule; the rule is taken by value, so it can be stamped with the
// row's path below without changing the maker's result.
constexpr SettingsTable::Row Setting(Key key, std::string_view path, DefaultOf def, SettingRules::Rule rule) {
    // The rule gets the same path as its row, so each row states its path only once.
    rule.key = path;
    return SettingsTable::Row{key, path, def.kind, def.text, rule, true};
}

// Each choice lists the stored text, a wording for it and further texts, which are empty here;
// formats and date orders are worded just as they are stored.
constexpr Choice kFormats[] = {{"WIDE", "WIDE", {}}, {"NARROW", "NARROW", {}}};
constexpr Choice kDateOrders[] = {{"MDY", "MDY", {}}, {"DMY", "DMY", {}}, {"YMD", "YMD", {}}};
// The comma and the tab are worded in plain language rather than shown as the stored character,
// and the tab is the only choice with further texts, TAB and \T.
constexpr Choice kDelimiters[] = {{",", "\",\" (a comma)", {}}, {"\t", "a tab character", {"TAB", "\\T"}}};

// Shared wording for the four column rows, which all take whole numbers from 1 up.
constexpr std::string_view kColumn = "a column number, 1 or more (the first column is 1)";

// How each key is read decides its rule: flags compared exactly must be
// typed in upper case, flags converted leniently take any case or a number.
// The ranges are those of the settings dialogs.
constexpr SettingsTable::Row kRows[] = {
    Setting(Key::SectionOptions, "OPTIONS", Fixed("")),
    Setting(Key::InstanceServiceName, "OPTIONS\\INSTANCE_SERVICE_NAME", Computed(Default::ProjectTitle)),
    Setting(Key::RefreshStatusSeconds, "OPTIONS\\REFRESH_STATUS_SECONDS", Fixed("1"),
            Clamped(Whole(0, 99, "seconds"), 32)),
    Setting(Key::RefreshLogSeconds, "OPTIONS\\REFRESH_LOG_SECONDS", Fixed("2"), Clamped(Whole(0, 99, "seconds"), 32)),
    Setting(Key::RefreshLogSize, "OPTIONS\\REFRESH_LOGSIZE", Fixed("4096"), Clamped(Whole(1024, 99999, "bytes"), 32)),
    Setting(Key::LogVerbosity, "OPTIONS\\LOG_VERBOSITY", Fixed("0"), Whole(0, 9)),
    Setting(Key::KeepLogsFor, "OPTIONS\\KEEP_LOGS_FOR", Fixed("30"), Clamped(Whole(7, 1000, "days"), 16)),
    // A session log stops growing here (verbosity 9 writes a line per data line read).
    Setting(Key::LogMaxMb, "OPTIONS\\LOG_MAX_MB", Fixed("100"), Whole(1, 1000000, "MB")),
    Setting(Key::EncryptProtectConfig, "OPTIONS\\ENCRYPT_PROTECT_CONFIG", Fixed("NO"), YesNo(Letters::AnyCase)),
    Setting(Key::PasswordProtectConfig, "OPTIONS\\PASSWORD_PROTECT_CONFIG", Fixed("NO"), YesNo()),
    Setting(Key::PasswordProtectConfigPassword, "OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", Fixed("60482"),
            Text(false, 5, 50)),
    Setting(Key::PasswordProtectInteractiveImport, "OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", Fixed("NO"),
            YesNo()),
    Setting(Key::DontOverwriteVelm, "OPTIONS\\DONT_OVERWRITE_VELM", Fixed("NO"), YesNo()),
    // The textfile collector's folder that gets each run's metrics file; empty: none.
    Setting(Key::MetricsFolder, "OPTIONS\\METRICS_FOLDER", Fixed("")),
    Setting(Key::SectionAutomatedImport, "OPTIONS\\AUTOMATED_IMPORT", Fixed("")),
    Setting(Key::SectionSchedule, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE", Fixed("")),
    Setting(Key::ScheduleDaily, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", Fixed("YES"), YesNo()),
    Setting(Key::ScheduleDailyHour, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", Fixed("0"),
            Clamped(Whole(0, 23), 16)),
    Setting(Key::ScheduleDailyMinute, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", Fixed("1"),
            Clamped(Whole(0, 59), 16)),
    Setting(Key::ScheduleHourly, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY", Fixed("NO"), YesNo()),
    Setting(Key::ScheduleHourlyMinute, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", Fixed("1"),
            Clamped(Whole(0, 59), 16)),
    Setting(Key::ScheduleMinutely, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", Fixed("NO"), YesNo()),
    Setting(Key::ScheduleMinutelyMinute, "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", Fixed("10"),
            BelowGives(Clamped(Whole(0, 1440, "minutes"), 16), 10)),
    Setting(Key::SubmitCalcRequest, "OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", Fixed("YES"), YesNo()),
    Setting(Key::RealOperationMode, "OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", Fixed("YES"), YesNo()),
    Setting(Key::DefaultLastRun, "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", Computed(Default::Yesterday), Date()),
    Setting(Key::StartDateShiftMinute, "OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", Fixed("0"),
            Clamped(Whole(-86400, 86400, "minutes"), 32)),
    Setting(Key::PerformanceThrottle, "OPTIONS\\PERFORMANCE\\THROTTLE", Fixed("FALSE"),
            TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::PerformancePollWait, "OPTIONS\\PERFORMANCE\\POLL_WAIT", Fixed("500"),
            InBox(Whole(1, 9999, "milliseconds"), Box::PollWait, "Artificial Wait between Source Polling")),
    Setting(Key::PerformanceMsgBefore, "OPTIONS\\PERFORMANCE\\MSG_BEFORE", Fixed("TRUE"),
            TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::PerformanceMsgAfter, "OPTIONS\\PERFORMANCE\\MSG_AFTER", Fixed("TRUE"),
            TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::AskForDatesHideUi, "OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", Fixed("FALSE"), TrueFalse(Letters::Exact)),
    Setting(Key::AskForDatesFixStartDate, "OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE", Computed(Default::DayAgo),
            Date()),
    Setting(Key::AskForDatesFixEndDate, "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE", Computed(Default::Now), Date()),
    Setting(Key::LimitFacility, "OPTIONS\\NOIU\\LIMITFACILITY", Fixed("")),
    Setting(Key::SectionSource, "SOURCE", Fixed("")),
    Setting(Key::SectionSourceRecovery, "SOURCE\\RECOVERY", Fixed("")),
    Setting(Key::SourceRecoveryAttempts, "SOURCE\\RECOVERY\\ATTEMPTS", Fixed("6"), Clamped(Whole(0, 999), 32)),
    Setting(Key::SourceRecoverySeconds, "SOURCE\\RECOVERY\\SECONDS", Fixed("10"), Clamped(Whole(1, 59, "seconds"), 32)),
    Setting(Key::StaticCommonImport, "SOURCE\\STATICCOMMONIMPORT", Fixed("FALSE"), TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::SectionSourceCache, "SOURCE\\CACHE", Fixed("")),
    Setting(Key::CacheEnabled, "SOURCE\\CACHE\\ENABLED", Fixed("FALSE"), TrueFalse(Letters::Exact)),
    Setting(Key::CacheLimitByDataPoints, "SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS", Fixed("TRUE"),
            TrueFalse(Letters::Exact)),
    Setting(Key::CacheLimitByDays, "SOURCE\\CACHE\\LIMIT_BY_DAYS", Fixed("TRUE"), TrueFalse(Letters::Exact)),
    Setting(Key::CacheLimitByBytes, "SOURCE\\CACHE\\LIMIT_BY_BYTES", Fixed("TRUE"), TrueFalse(Letters::Exact)),
    Setting(Key::CacheLimitByDataPointsSetpoint, "SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT", Fixed("60480"),
            Clamped(Whole(1, 1296000), 32)),
    Setting(Key::CacheLimitByDaysSetpoint, "SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", Fixed("14"),
            Clamped(Whole(1, 300, "days"), 32)),
    Setting(Key::CacheLimitByBytesSetpoint, "SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT", Fixed("483840"),
            Clamped(Whole(1, 10368000, "bytes"), 32)),
    Setting(Key::SectionTarget, "TARGET", Fixed("")),
    Setting(Key::SectionTargetRecovery, "TARGET\\RECOVERY", Fixed("")),
    Setting(Key::TargetRecoveryAttempts, "TARGET\\RECOVERY\\ATTEMPTS", Fixed("6"), Clamped(Whole(0, 999), 32)),
    Setting(Key::TargetRecoverySeconds, "TARGET\\RECOVERY\\SECONDS", Fixed("10"), Clamped(Whole(1, 59, "seconds"), 32)),
    Setting(Key::SectionKorvanvelm, "KORVANVELM", Fixed("")),
    Setting(Key::ConnectionDbType, "KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", Fixed("2"),
            Shown(Whole(1, 2), "1 (Oracle) or 2 (SQL Server)")),
    Setting(Key::ConnectionProvider, "KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", Fixed("SQLNCLI11")),
    Setting(Key::ConnectionDataSource, "KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", Fixed("localhost\\zepsql")),
    Setting(Key::ConnectionCustomizations, "KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", Fixed("")),
    Setting(Key::ConnectionTimeout, "KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", Fixed("15"),
            Clamped(Whole(1, 99, "seconds"), 16)),
    Setting(Key::ConnectionCommandTimeout, "KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", Fixed("30"),
            Clamped(Whole(1, 99, "seconds"), 16)),
    Setting(Key::Y5ServerInterfaceId, "KORVANVELM\\Y5_SERVER_INTERFACE_ID", Fixed("0"), Whole(0, kLargestWhole)),
    Setting(Key::Y5IndirectType, "KORVANVELM\\Y5_INDIRECT_TYPE", Fixed("FALSE"), TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::StoreOnStopDate, "KORVANVELM\\STOREONSTOPDATE", Fixed("NO"), YesNo()),
    Setting(Key::SectionCsv, "CSV", Fixed("")),
    Setting(Key::CsvOutput, "CSV\\CSV_OUTPUT", Fixed("NO"), YesNo()),
    Setting(Key::CsvOutPath, "CSV\\CSV_OUT_PATH", Fixed("")),
    Setting(Key::CsvOutFilename, "CSV\\CSV_OUT_FILENAME", Fixed("")),
    Setting(Key::CsvOutOverwrite, "CSV\\CSV_OUT_OVERWRITE", Fixed("NO"), YesNo()),
    Setting(Key::CsvOutScadaStat, "CSV\\CSV_OUT_SCADA_STAT", Fixed("NO"), YesNo()),
    Setting(Key::CsvInput, "CSV\\CSV_INPUT", Fixed("NO"), YesNo()),
    Setting(Key::CsvInPath, "CSV\\CSV_IN_PATH", Fixed("")),
    Setting(Key::CsvInFilename, "CSV\\CSV_IN_FILENAME", Fixed("")),
    Setting(Key::CsvExport, "CSV\\CSV_EXPORT", Fixed("NO"), YesNo()),
    Setting(Key::CsvExpUrl, "CSV\\CSV_EXP_URL", Fixed("")),
    Setting(Key::CsvExpUser, "CSV\\CSV_EXP_USER", Fixed("")),
    Setting(Key::CsvExpPwd, "CSV\\CSV_EXP_PWD", Fixed("")),
    Setting(Key::CsvExpProxy, "CSV\\CSV_EXP_PROXY", Fixed("")),
    Setting(Key::CsvExpPlant, "CSV\\CSV_EXP_PLANT", Fixed("")),
    Setting(Key::CsvExpPlantId, "CSV\\CSV_EXP_PLANT_ID", Fixed("")),
    Setting(Key::SectionX27350, "X27350", Fixed("")),
    Setting(Key::SourceDataPath, "X27350\\SOURCE_DATA_PATH", Fixed("C:\\"),
            InBox(Text(true), Box::Folder, "Import Folder")),
    Setting(Key::ArchiveDataPath, "X27350\\ARCHIVE_DATA_PATH", Computed(Default::ArchiveFolder)),
    Setting(Key::SourceDataFormat, "X27350\\SOURCE_DATA_FORMAT", Fixed("WIDE"), OneOf(kFormats)),
    Setting(Key::SourceFileMask, "X27350\\SOURCE_FILE_MASK", Fixed("*.CSV")),
    Setting(Key::HeaderRowExists, "X27350\\HEADER_ROW_EXISTS", Fixed("TRUE"), TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::NumberHeaderRows, "X27350\\NUMBER_HEADER_ROWS", Fixed("1"),
            InBox(Whole(0, kLargestWhole, "rows"), Box::HeaderRows)),
    Setting(Key::RemoveSourceFile, "X27350\\REMOVE_SOURCEFILE", Fixed("TRUE"), TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::Archive, "X27350\\ARCHIVE", Fixed("TRUE"), TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::DataDelimiter, "X27350\\DATA_DELIMITER", Fixed(","), OneOf(kDelimiters)),
    Setting(Key::SearchAllFiles4Tags, "X27350\\SEARCH_ALL_FILES_4_TAGS", Fixed("TRUE"),
            TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::DaysToRemoveFiles, "X27350\\DAYS_TO_REMOVE_FILES", Fixed("30"),
            InBox(Whole(7, 1000, "days"), Box::Days, "Setting value to ")),
    Setting(Key::DaysToArchive, "X27350\\DAYS_TO_ARCHIVE", Fixed("30"),
            InBox(Whole(7, 1000, "days"), Box::Days, "Setting the value to ")),
    Setting(Key::FilesMissingPercent, "X27350\\FILES_MISSING_PERCENT", Fixed("10")),
    Setting(Key::SectionData, "X27350\\DATA", Fixed("")),
    Setting(Key::DataDateTimeOneColumn, "X27350\\DATA\\DATETIMEONECOLUMN", Fixed("FALSE"),
            TrueFalse(Letters::AnyCaseOrNumber)),
    Setting(Key::DataDateCol, "X27350\\DATA\\DATE_COL", Fixed("1"),
            InBox(Shown(Whole(1, kLargestWhole), kColumn), Box::Column, "DATE", true)),
    Setting(Key::DataTimeCol, "X27350\\DATA\\TIME_COL", Fixed("1"),
            InBox(Shown(Whole(1, kLargestWhole), kColumn), Box::Column, "TIME", true)),
    Setting(Key::DataTagCol, "X27350\\DATA\\TAG_COL", Fixed("2"),
            InBox(Shown(Whole(1, kLargestWhole), kColumn), Box::Column, "TAG")),
    Setting(Key::DataResultCol, "X27350\\DATA\\RESULT_COL", Fixed("3"),
            InBox(Shown(Whole(1, kLargestWhole), kColumn), Box::Column, "RESULT")),
    Setting(Key::DataDateOrder, "X27350\\DATA\\DATE_ORDER", Fixed("MDY"), OneOf(kDateOrders)),
    Setting(Key::SortedArray, "X27350\\SORTED_ARRAY", Fixed("FALSE"), TrueFalse(Letters::Exact)),
};

// Checked at compile time: row i must hold the Key whose value is i, so kRows[0] is SectionOptions
// with value 0, the next row has value 1, and so on.
constexpr bool InKeyOrder() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<std::size_t>(kRows[i].key) != i) return false;
    }
    return true;
}
// Inserting a row out of Key order, or leaving one out in the middle, stops the build here; RowOf
// and Path depend on this.
static_assert(InKeyOrder(), "the rows follow the order of Key");

}  // namespace

// The whole table in file order, without copying; KeyOfPath walks every key through this.
std::span<const SettingsTable::Row> Rows() { return kRows; }

// A direct index, valid because of the static_assert above, so there is no search and no copy.
const SettingsTable::Row& RowOf(Key key) { return kRows[static_cast<std::size_t>(key)]; }

// Computes the value a row starts with: texts are copied out, and the other kinds come from the
// program identity, the clock or the program folder. now is taken as given, so rows asked with the
// same now agree with one another.
std::string DefaultValue(const SettingsTable::Row& row, DateTime now, const std::string& programFolder) {
    switch (row.def) {
        case Default::Text:
            return std::string(row.text);
        case Default::ProjectTitle:
            return ProgramIdentity::ProjectTitle;
        // date() drops the time, so a start at 14:30 gives midnight at the start of the day
        // before.
        case Default::Yesterday:
            return TextForms::ConfigDate(now.date().addDays(-1));
        // Keeps the time of day: a start at 14:30 gives 14:30 the day before, so FIX_STARTDATE and
        // FIX_ENDDATE span exactly one day when they are computed with the same now.
        case Default::DayAgo:
            return TextForms::ConfigDate(now.addDays(-1));
        case Default::Now:
            return TextForms::ConfigDate(now);
        // ARCHIVE_DATA_PATH is the row that uses this; the folder is derived from programFolder by
        // DefaultArchiveFolder.
        case Default::ArchiveFolder:
            return DefaultArchiveFolder(programFolder);
    }
    // Only reached for a Default value outside the listed kinds; such a row starts empty.
    return {};
}

}  // namespace SettingsTable

// The path strings are built once, on the first call, into a function-local static array. Later
// calls return references into it, and these stay valid until the program ends.
const std::string& Path(Key key) {
    static const auto paths = [] {
        // One slot per row; the array's size follows kRows, so adding a row grows it with no
        // further change.
        std::array<std::string, std::size(SettingsTable::kRows)> all;
        // Indexed by row.key rather than by position, so each path lands in its key's slot.
        for (const SettingsTable::Row& row : SettingsTable::kRows) all[static_cast<std::size_t>(row.key)] = row.path;
        return all;
    }();
    return paths[static_cast<std::size_t>(key)];
}

// The reverse of Path, done by a linear search over every row. The comparison is exact and
// case-sensitive, so "options\log_verbosity" finds nothing while "OPTIONS\LOG_VERBOSITY" finds
// LogVerbosity.
std::optional<Key> KeyOfPath(std::string_view path) {
    for (const SettingsTable::Row& row : SettingsTable::Rows()) {
        if (row.path == path) return row.key;
    }
    // A path that belongs to no row, the empty path included, gives nothing.
    return std::nullopt;
}
