// What the running program takes again when its settings change.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "orchestration/SettingsChange.h"
#include "source/CustomSource.h"
#include "support/TestSupport.h"

namespace {

// Fixture: starts the program in a fresh temporary folder under the fake clock, then raises the
// verbosity and makes the source static. The static setting matters because
// `RenewAfterSettingsChange` only has a kept source worth dropping when imports would otherwise
// reuse it.
struct SettingsChange : ::testing::Test {
    SettingsChange() : pw(clock) {
        // Startup must succeed first, because the configuration and the log that the setters below
        // touch are prepared by it.
        EXPECT_TRUE(RunStartup(pw, StartupContext{dir.path(), "x27350", "", ""}));
        // The source's own line is written at 5.
        pw.gConfiguration.setItem("OPTIONS\\LOG_VERBOSITY", "5");
        // The log's own level is set alongside the setting, so both begin at 5; each case puts the
        // level back to 5 the same way.
        pw.gLog.Verbosity(5);
        pw.gConfiguration.setItem("SOURCE\\STATICCOMMONIMPORT", "TRUE");
    }
    // The log lines written since `from` lines.
    std::vector<std::string> LinesSince(std::size_t from) const {
        const auto all = LogLines(pw.gLog.CurrentFile());
        // `from` is clamped to the file's size, so a count taken from a longer file gives an empty
        // result instead of an iterator past the end.
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }

    TempDir dir;
    FakeClock clock;
    ProcessWide pw;
};

// Each case snapshots the settings, applies its changes, renews, and then checks two things:
// whether the process kept its source, and which lines were written, in order. In the last case
// the source's line comes first, written at the old verbosity of 5, before the verbosity drops to
// 2.
TEST_F(SettingsChange, RenewsWhatTheChangeConcerns) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        bool sourceKept;
        std::vector<std::string> lineStarts;  // of the lines written, in order
    };
    const std::string dropped = "Source settings applied: the next import makes a new data source with them";
    const std::vector<Case> cases = {
        {"nothing changed", {}, true, {}},
        {"a setting the source does not read", {{"OPTIONS\\INSTANCE_SERVICE_NAME", "other"}}, true, {}},
        {"the format the source was made with", {{"X27350\\SOURCE_DATA_FORMAT", "NARROW"}}, false, {dropped}},
        {"a source every import renews anyway",
         {{"X27350\\SOURCE_DATA_FORMAT", "NARROW"}, {"SOURCE\\STATICCOMMONIMPORT", "FALSE"}},
         true,
         {}},
        {"the verbosity", {{"OPTIONS\\LOG_VERBOSITY", "7"}}, true, {"[Log Verbosity is set to 7, Log Date is "}},
        {"the retention",
         {{"OPTIONS\\KEEP_LOGS_FOR", "40"}},
         true,
         {"Logs in '" + dir.file("log") + "' will be removed after they are older than 40 days."}},
        {"source and verbosity: the source's line at the old verbosity",
         {{"X27350\\SORTED_ARRAY", "TRUE"}, {"OPTIONS\\LOG_VERBOSITY", "2"}},
         false,
         {dropped, "[Log Verbosity is set to 2, Log Date is "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source per case means the identity comparison below shows only whether this
        // renewal replaced or dropped it.
        auto kept = std::make_shared<CustomSource>(pw);
        pw.customSource = kept;
        // The snapshot is taken before the changes, since the renewal compares it with the current
        // settings to decide what concerns it.
        const SettingsInUse before = SettingsInUse::Of(pw.gConfiguration);
        std::map<std::string, std::string> old;
        for (const auto& [key, value] : c.changes) {
            // Old values are kept so each case can be undone and none leaks into the next.
            old[key] = pw.gConfiguration.item(key);
            pw.gConfiguration.setItem(key, value);
        }
        // Counting lines now means `LinesSince` sees only what the renewal wrote.
        const std::size_t lines = LogLines(pw.gLog.CurrentFile()).size();

        RenewAfterSettingsChange(pw, before);

        EXPECT_EQ(pw.customSource == kept, c.sourceKept);
        const auto written = LinesSince(lines);
        ASSERT_EQ(written.size(), c.lineStarts.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].rfind(c.lineStarts[i], 0), 0u) << written[i];
        // Settings and log level go back to the fixture's state for the next case.
        for (const auto& [key, value] : old) pw.gConfiguration.setItem(key, value);
        pw.gLog.Verbosity(5);
    }
}

// Renewal copies the CSV settings into the process-wide values, and the output folder gains its
// trailing separator: "/data/out" becomes "/data/out/".
TEST_F(SettingsChange, TheProcessWideCsvValuesFollowTheSettings) {
    const SettingsInUse before = SettingsInUse::Of(pw.gConfiguration);
    pw.gConfiguration.setItem("CSV\\CSV_OUTPUT", "YES");
    pw.gConfiguration.setItem("CSV\\CSV_OUT_PATH", "/data/out");
    ASSERT_FALSE(pw.gCsvOutput);
    RenewAfterSettingsChange(pw, before);
    EXPECT_TRUE(pw.gCsvOutput);
    EXPECT_EQ(pw.gCsvOutPath, "/data/out/");
}

}  // namespace
