/*
 * Reads collector 101 of the sample Velm database through CommonVarGatherer and loads its
 * variables into a VariablePickerList. It then checks the order of the rows, the cells of single
 * rows, and the facility choices. Next it selects rows through the search filter and one row by
 * index, and checks the gatherer built from the selection. A second test looks up collector time
 * zone names by id.
 */
#include <gtest/gtest.h>

#include <set>

#include "integration/VelmTestServer.h"
#include "targetdb/CollectorZoneName.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/TargetDbFixture.h"
#include "targetdb/VariablePickerList.h"

// The variable picker's list and the collector's zone name read from the
// sample Velm database (collector 101, facilities WTP1 and WTP2).
namespace {

struct VariablePickerIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        // Skips the test without a server and fails it when the server's state file cannot be
        // read.
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
    }
    const VelmTestServer* server = nullptr;
};

TEST_F(VariablePickerIntegrationTest, PreloadsTheSampleCollectorsVariablesWithTheirDetails) {
    auto zeproot = server->Connect("ZEPROOT");
    CommonVarGatherer g(pw);
    // Both reads of the collector must succeed before the picker can be loaded from the gatherer.
    ASSERT_TRUE(g.ReadKorvanVelm(101, *zeproot));
    ASSERT_TRUE(g.ReadAboutCollector(101, *zeproot));
    ASSERT_EQ(g.TotalVariable(), 15);

    VariablePickerList p(pw);
    p.PreLoadVariables(g);
    ASSERT_EQ(p.Rows().size(), 15u);
    // "All" is always the first entry; the two facility names follow in an order the test does not
    // fix.
    EXPECT_EQ(p.FacilityEntries().front(), "All");
    EXPECT_EQ(std::set<std::string>(p.FacilityEntries().begin() + 1, p.FacilityEntries().end()),
              (std::set<std::string>{"North Water Treatment Plant", "South Water Treatment Plant"}));
    // The picker logs its errors rather than failing, so the log is checked for them.
    EXPECT_EQ(LogText().find("Error in CommonPickVariable"), std::string::npos) << LogText();

    // WTP1 by number first, then WTP2.
    EXPECT_EQ(p.Cell(0, 1), "1001");
    EXPECT_EQ(p.Cell(8, 1), "1009");
    // Rows 0 to 8 are WTP1's 1001 to 1009, so row 9 is the first row of WTP2.
    EXPECT_EQ(p.Cell(9, 1), "2001");
    // Lists all 14 cells of a row in column order; cell 1 is the variable number and cell 9 the
    // period.
    const std::array<std::string, 14> pump{"WTP1",
                                           "1006",
                                           "North Water Treatment Plant",
                                           "6",
                                           "120",
                                           "Pump 1 run hours",
                                           "h",
                                           "P101_RUN",
                                           "TIMEGT(0.5)",
                                           "Day",
                                           "Parameter",
                                           "Hours pump 1 ran, from its run signal",
                                           "0.0166666666666667",
                                           "2"};
    EXPECT_EQ(p.Rows()[5].cells, pump);
    const auto& chlorine = p.Rows()[10].cells;  // 2002: hourly, no location
    EXPECT_EQ(chlorine[1], "2002");
    EXPECT_EQ(chlorine[4], "");
    EXPECT_EQ(chlorine[9], "Hour");
    EXPECT_EQ(chlorine[13], "3");

    // Pick the pump's row and one of WTP2 by searching.
    p.ApplyFilter("run hours", "north water");
    p.SelectAll();
    // Clears the search so that row index 10 again means variable 2002.
    p.ApplyFilter("Search", "All");
    p.SetSelected(10, true);
    const auto picked = p.resultVarGatherer();
    EXPECT_EQ(picked->TotalVariable(), 3);  // pump 1 and pump 2, chlorine
    EXPECT_EQ(picked->CollectorID, 101);
    EXPECT_EQ(picked->CollectorWriteAsUser, "SCADA_IMPORT");
    EXPECT_EQ(picked->FacilID2FacilNameHash.item("WTP2"), "South Water Treatment Plant");
}

TEST_F(VariablePickerIntegrationTest, CollectorZoneNames) {
    EXPECT_EQ(CollectorZoneName(pw, 1), "UTC");
    EXPECT_EQ(CollectorZoneName(pw, 2), "Central European Time");
    // An unknown zone id gives an empty name.
    EXPECT_EQ(CollectorZoneName(pw, 999), "");
}

}  // namespace
