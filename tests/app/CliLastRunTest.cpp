#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

// `x27350-cli last-run` mistakes that are refused before any database is
// reached: exit 2, the reason on standard error, nothing on standard output.
// Its work against a database is in tests/integration/LastRunCliIntegrationTest.cpp.
namespace {

TEST(CliLastRun, ArgumentMistakesAreRefusedBeforeTheDatabaseIsReached) {
    TempDir home;
    // A collector is configured, so that only the arguments are at fault; the
    // connection settings point nowhere.
    ASSERT_EQ(RunCliProcess({"--home", home.path(), "config", "KORVANVELM\\Y5_SERVER_INTERFACE_ID=101",
                             "KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER=No Such Driver"})
                  .exitCode,
              0);
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"last-run", "set"}, "facility is required"},
        {{"last-run", "set", "WTP1"}, "date is required"},
        {{"last-run", "set", "WTP1", "yesterday"}, "Dates are written YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]"},
        {{"last-run", "set", "WTP1", "14:05"}, "Dates are written"},  // a time alone is no last run
        {{"last-run", "set", "WTP1", "2024-02-30", "00:00"}, "Dates are written"},
        {{"last-run", "set", "WTP1", "2024-03-04", "00:00", "PM", "extra"}, "At Most 3"},
        {{"last-run", "set", " ", "2024-03-04"}, "Name the facility by its id"},
        {{"last-run", "--csv", "set", "WTP1", "2024-03-04"}, "--csv is for the listing"},
        {{"last-run", "--tsv"}, "--tsv"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--home", home.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = RunCliProcess(args);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(CliLastRun, WithoutACollectorThereIsNothingToListOrSet) {
    TempDir home;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"last-run"}, std::vector<std::string>{"last-run", "set", "WTP1", "2024-03-04"}}) {
        std::vector<std::string> all = {"--home", home.path()};
        all.insert(all.end(), args.begin(), args.end());
        const CliResult r = RunCliProcess(all);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("No collector is configured: KORVANVELM\\Y5_SERVER_INTERFACE_ID is '0'"),
                  std::string::npos)
            << r.err;
    }
}

// With CSV input on there are no run records: the listing says which date
// the runs start from instead, without asking the database.
TEST(CliLastRun, WithCsvInputTheListingGivesTheDateTheRunsStartFrom) {
    TempDir home;
    ASSERT_EQ(RunCliProcess({"--home", home.path(), "config", "CSV\\CSV_INPUT=YES", "CSV\\CSV_OUTPUT=YES",
                             "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03/04/2024 06:00:00"})
                  .exitCode,
              0);
    const CliResult r = RunCliProcess({"--home", home.path(), "last-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("CSV input is on (CSV\\CSV_INPUT)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("start from OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN = 2024-03-04 06:00:00,"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("No collector"), std::string::npos) << r.err;
}

}  // namespace
