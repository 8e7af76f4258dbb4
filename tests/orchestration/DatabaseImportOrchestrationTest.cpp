#include <gtest/gtest.h>

#include <algorithm>

#include "orchestration/DatabaseImportOrchestration.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/TargetDbFixture.h"

// The steps of the database import that need no server: the version check
// and the connection failures that stop an import before it starts.
namespace {

struct DatabaseImportOrchestrationTest : TargetDbFixture, ::testing::Test {
    bool Activity(const std::string& line) const {
        return std::find(activity.lines.begin(), activity.lines.end(), line) != activity.lines.end();
    }
};

TEST_F(DatabaseImportOrchestrationTest, AnotherCollectorVersionWarnsAndAnEmptyOrEqualOneDoesNot) {
    CheckCollectorVersion(pw, "8.0.3");
    CheckCollectorVersion(pw, "");
    EXPECT_TRUE(activity.lines.empty());
    CheckCollectorVersion(pw, "8.0.2");
    const std::string m =
        "The collector that you selected links to a different version (8.0.2)  of the interface "
        "than the inteface that is current running (8.0.3)";
    EXPECT_TRUE(Activity("Warning : " + m));
    EXPECT_TRUE(Logged("TITLE= Version Validation Failed"));
    EXPECT_TRUE(Logged("BUTTONS= 16432"));
}

TEST_F(DatabaseImportOrchestrationTest, AnUnusableConnectionSettingStopsTheImportBeforeItStarts) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "7");
    EXPECT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::NotStarted);
    EXPECT_TRUE(Logged("PROMPT= Unable to init Korvan Velm Connection Manager"));
    EXPECT_FALSE(Activity("Import started."));
}

TEST_F(DatabaseImportOrchestrationTest, AServerThatCannotBeReachedStopsTheImportWithItsError) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
    Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "No Such ODBC Driver");
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
    pw.gNTServiceMode = true;
    EXPECT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::NotStarted);
    EXPECT_TRUE(Logged("TITLE= Failed to connect to Korvan Velm"));
    EXPECT_NE(LogText().find("PROMPT= Error :\r\n"), std::string::npos);
}

// With the indirect type, the service's range ends at the whole hour of the
// current UTC time, worked out in the process's zone (Sydney here, wherever
// the test runs), moved back by the interface's offset.
TEST_F(DatabaseImportOrchestrationTest, TheIndirectServiceRangeFollowsTheZoneOfTheProcess) {
    Set("KORVANVELM\\Y5_INDIRECT_TYPE", "TRUE");
    Set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-01-2024 00:00:00");
    ImportRequest request;
    request.unattendedRange = true;
    struct Case {
        bool daylight;
        DateTime end;
    } cases[] = {
        // 09:30 local is 23:30 UTC the day before (22:30 in daylight time).
        {false, DateTime::fromParts(2024, 3, 5, 13, 0, 0)},
        {true, DateTime::fromParts(2024, 3, 5, 12, 0, 0)},
    };
    for (const Case& c : cases) {
        zone.facts.daylightInForce = c.daylight;
        CommonVarGatherer g(pw);
        g.CollectorTimeZoneOffset = 600;
        g.InterfaceTimezoneOffset = 600;
        ASSERT_TRUE(SelectDateRange(pw, g, request));
        EXPECT_EQ(g.LookupLastRun->enddate("WTP1"), c.end) << c.daylight;
        EXPECT_EQ(g.LookupLastRun->StartDate("WTP1"), DateTime::fromParts(2024, 2, 29, 14, 0, 0)) << c.daylight;
    }
}

}  // namespace
