/*
 * Checks the single look-ups against the test server: the collector list, collector and facility
 * existence and versions on the root connection, and whether a facility's data table holds a row.
 * Each test builds a VelmSeed whose Root connection reads the sample data. The data-table test
 * adds a facility of its own and fills it through DatatblInt and DataDDInt before looking up.
 */
#include <gtest/gtest.h>

#include "base/TextForms.h"
#include "integration/VelmSeed.h"
#include "targetdb/CollectorLookups.h"
#include "targetdb/DataDDInt.h"
#include "targetdb/DataTableLookup.h"
#include "targetdb/DatatblInt.h"
#include "targetdb/TargetDbFixture.h"

// The single look-ups of the root area and of a facility's data tables
// against the test server: the sample's collectors and facilities, plus a
// collector and a facility of the test's own.
namespace {

struct LookupsIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        seed = std::make_unique<VelmSeed>(*server);
    }
    void TearDown() override { seed.reset(); }

    const VelmTestServer* server = nullptr;
    std::unique_ptr<VelmSeed> seed;
};

TEST_F(LookupsIntegrationTest, TheCollectorsOfThisProductComeByNameWithoutRegardToCase) {
    std::vector<std::string> listed;
    for (const CollectorRow& c : ReadProductCollectors(seed->Root())) {
        listed.push_back(std::to_string(c.interfaceId) + " " + c.name + " " + c.luVersion);
    }
    // The expected order (legacy, then SCADA, then Spare) holds only when names are compared
    // without regard to case.
    EXPECT_EQ(listed, (std::vector<std::string>{"103 legacy collector 7.2.0", "101 SCADA CSV collector 8.0.3",
                                                "102 Spare collector 8.0.3"}));
}

TEST_F(LookupsIntegrationTest, ACollectorsExistenceAndVersionAndAFacilitysExistence) {
    // A collector added with no version reads back as an empty string, while id 0, which does not
    // exist, gives no value at all.
    const std::int32_t ownCollector = seed->AddCollector("No version", std::nullopt);
    OdbcConnection& root = seed->Root();
    const struct {
        std::int32_t id;
        bool exists;
        std::optional<std::string> version;
    } collectors[] = {{101, true, "8.0.3"}, {103, true, "7.2.0"}, {ownCollector, true, ""}, {0, false, std::nullopt}};
    for (const auto& c : collectors) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CollectorExists(root, c.id), c.exists);
        EXPECT_EQ(ReadCollectorLuVersion(root, c.id), c.version);
    }
    const struct {
        const char* name;
        bool exists;
    } facilities[] = {{"WTP1", true}, {"WTP2", true}, {"WTP", false}, {"WTP1' or '1'='1", false}};
    for (const auto& f : facilities) EXPECT_EQ(FacilityExists(root, f.name), f.exists) << f.name;
}

TEST_F(LookupsIntegrationTest, ADataTableHoldsARowOnlyForItsVariableAndStamp) {
    const std::string facility = UniqueFacilityName("lookup");
    seed->AddFacility(facility, "Lookups");
    auto cnn = server->Connect(facility);
    const DateTime day = DateTime::fromParts(2024, 3, 5);
    const DateTime hour = day.addMinutes(4 * 60);
    DatatblInt daily(pw);
    daily.Connect(*cnn);
    daily.WriteData(day, 21, 7.25, "7.25", 1);
    DataDDInt hourly(pw);
    hourly.ConnectTo(*cnn, 24);
    hourly.WriteData(hour, hour, 11, 1.5, "1.5", 1);

    const struct {
        const char* code;
        std::int32_t varId;
        DateTime stamp;
        bool held;
    } cases[] = {{"P", 21, day, true},  {"P", 21, day.addDays(1), false},      {"P", 11, day, false},
                 {"H", 11, hour, true}, {"H", 11, hour.addMinutes(60), false}, {"H", 21, hour, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.varId) + " " + TextForms::IsoDateTime(c.stamp));
        EXPECT_EQ(DataTableHoldsRow(*cnn, c.code, c.varId, c.stamp, 2), c.held);
    }
}

}  // namespace
