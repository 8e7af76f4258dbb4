#include <gtest/gtest.h>

#include <algorithm>

#include "orchestration/DatabaseImportOrchestration.h"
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
    const std::string m = "The collector that you selected links to a different version (8.0.2)  of the interface "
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

}  // namespace
