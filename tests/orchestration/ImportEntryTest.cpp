// The one way into an import: which variables a request takes, and the
// source each run is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "orchestration/ImportOrchestration.h"
#include "orchestration/ImportRunSetup.h"
#include "support/FakeImportSource.h"
#include "targetdb/TargetDbFixture.h"

namespace {

struct ImportEntry : TargetDbFixture, ::testing::Test {
    bool Activity(const std::string& line) const {
        return std::find(activity.lines.begin(), activity.lines.end(), line) != activity.lines.end();
    }
    int LogCount(const std::string& text) const {
        const std::string log = LogText();
        int n = 0;
        for (auto p = log.find(text); p != std::string::npos; p = log.find(text, p + text.size())) ++n;
        return n;
    }
};

// Only the configured variables with CSV input on come from the CSV variable
// list; every other request goes to Velm (here a connection manager that
// cannot start), the picked variables through the picker, which the service
// never offers.
TEST_F(ImportEntry, OnlyTheConfiguredVariablesFollowTheCsvInput) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "7");
    const std::string velm = "PROMPT= Unable to init Korvan Velm Connection Manager";
    const char* const csvList = "Reading variables to process from csv file.";
    struct Case {
        ImportVariables variables;
        bool csvInput;
        bool service;
        const char* expected;  // the activity line that shows which way the import went
    } cases[] = {
        {ImportVariables::Configured, true, false, csvList},
        {ImportVariables::Configured, true, true, csvList},
        {ImportVariables::Configured, false, false, nullptr},
        {ImportVariables::LinkedInVelm, true, false, nullptr},
        {ImportVariables::PickedInVelm, true, false, nullptr},
        {ImportVariables::PickedInVelm, false, true, "Operation is not supported in NTSERVICE mode."},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(static_cast<int>(c.variables)) + (c.csvInput ? " csv" : "") + (c.service ? " service" : "");
        pw.gCsvInput = c.csvInput;
        pw.gNTServiceMode = c.service;
        // The service's activity goes to the log only.
        const int csvBefore = LogCount(csvList);
        const int velmBefore = LogCount(velm);
        const int expectedBefore = c.expected ? LogCount(c.expected) : 0;
        ImportRequest request;
        request.variables = c.variables;
        EXPECT_EQ(ImportAsRequested(pw, request), ImportOutcome::NotStarted) << what;
        if (c.expected) {
            EXPECT_EQ(LogCount(c.expected), expectedBefore + 1) << what;
        }
        const bool fromCsv = c.expected == csvList;
        EXPECT_EQ(LogCount(csvList), csvBefore + (fromCsv ? 1 : 0)) << what;
        EXPECT_EQ(LogCount(velm), velmBefore + (c.expected ? 0 : 1)) << what;
    }
}

// Each run gets a new source unless "SOURCE\STATICCOMMONIMPORT" keeps the
// process's one, and a new one when there is none; a run whose source cannot
// be had does not start, and says why as a run's own start error does.
TEST_F(ImportEntry, ARunKeepsTheProcesssSourceOnlyWhenTheSettingSaysSo) {
    int made = 0;
    pw.sourceFactory = [&made](ProcessWide&) -> std::shared_ptr<IImportSource> {
        ++made;
        return std::make_shared<FakeSource>();
    };
    Set("SOURCE\\STATICCOMMONIMPORT", "FALSE");
    const auto first = SourceForRun(pw);
    const auto second = SourceForRun(pw);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(pw.customSource, second);

    Set("SOURCE\\STATICCOMMONIMPORT", "TRUE");
    EXPECT_EQ(SourceForRun(pw), second);
    EXPECT_EQ(made, 2);
    pw.customSource.reset();  // as the source settings dialog drops it
    const auto third = SourceForRun(pw);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(pw.customSource, third);

    Set("SOURCE\\STATICCOMMONIMPORT", "maybe");
    EXPECT_EQ(SourceForRun(pw), nullptr);
    EXPECT_TRUE(
        Activity("StartImport Error: 13 - Type mismatch: the setting SOURCE\\STATICCOMMONIMPORT is neither TRUE "
                 "nor FALSE"));
    EXPECT_EQ(pw.customSource, third);

    Set("SOURCE\\STATICCOMMONIMPORT", "FALSE");
    pw.sourceFactory = [](ProcessWide&) { return std::shared_ptr<IImportSource>(); };
    EXPECT_EQ(SourceForRun(pw), nullptr);
    EXPECT_TRUE(Activity("StartImport Error: 91 - Object variable not set: no data source is available"));
}

}  // namespace
