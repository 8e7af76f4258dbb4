#include <gtest/gtest.h>

#include "integration/VelmTestServer.h"
#include "platform/OdbcConnection.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/TargetDbFixture.h"

// The connection manager's strings, translated by the ODBC layer, reach the
// root area and the facility areas of the test server.
namespace {

struct ConnectionManagerIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
    }
    const VelmTestServer* server = nullptr;
};

TEST_F(ConnectionManagerIntegrationTest, RootAndFacilityConnectionsOpenFromTheConfiguration) {
    ConnectionManager m(pw);
    ASSERT_TRUE(InitConnectionManager(pw, m));
    OdbcConnection root;
    m.ConfigCnn4ZEPROOT(root);
    std::string error;
    ASSERT_TRUE(OpenConnection(pw, root, error, false, nullptr)) << error;
    const DbRows collector = root.Query("select name from y5_server where interface_id=101");
    ASSERT_EQ(collector.rows.size(), 1u);
    EXPECT_EQ(collector.rows[0][0].text(), "SCADA CSV collector");
    EXPECT_EQ(activity.lines.back(), "Connection to Korvan Velm was established.");

    // A facility named in lower case is entered under its upper-case name.
    OdbcConnection facility;
    m.ConfigCnn4FACILITY(facility, " wtp1 ");
    ASSERT_TRUE(OpenConnection(pw, facility, error, false, nullptr)) << error;
    EXPECT_EQ(facility.Query("select count(*) from vardesc where y5_interface_id = 101").rows[0][0],
              LooseValue(std::int32_t{9}));
}

TEST_F(ConnectionManagerIntegrationTest, DataSourcesFromTheFacilityTable) {
    ConnectionManager m(pw);
    ASSERT_TRUE(InitConnectionManager(pw, m));
    OdbcConnection root;
    m.ConfigCnn4ZEPROOT(root);
    root.Open();
    m.DataSourceReplace(true);
    ASSERT_TRUE(m.RefreshDsHASH(root));
    OdbcConnection facility;
    m.ConfigCnn4FACILITY(facility, "WTP2");
    EXPECT_EQ(facility.DataSource(), "127.0.0.1");  // the sample's directory column
    facility.Open();
    EXPECT_TRUE(facility.IsOpen());
}

TEST_F(ConnectionManagerIntegrationTest, AWrongPasswordFailsWithNumberAndDescription) {
    WriteText(pw.programFolder + "/tzpo.pzt", EncodePasswordLine("wrong"));
    ConnectionManager m(pw);
    ASSERT_EQ(m.password(), "wrong");
    ASSERT_TRUE(InitConnectionManager(pw, m));
    OdbcConnection root;
    m.ConfigCnn4ZEPROOT(root);
    std::string error;
    EXPECT_FALSE(OpenConnection(pw, root, error, false, nullptr));
    EXPECT_NE(error.find(" - "), std::string::npos);
    EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
    EXPECT_EQ(activity.lines.back(), "Failed to Connect to Korvan Velm.");
}

TEST_F(ConnectionManagerIntegrationTest, AStoppedServerFailsWithNumberAndDescription) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=1");
    pw.gNTServiceMode = true;
    ConnectionManager m(pw);
    ASSERT_TRUE(InitConnectionManager(pw, m));
    OdbcConnection root;
    m.ConfigCnn4ZEPROOT(root);
    std::string error;
    EXPECT_FALSE(OpenConnection(pw, root, error, false, nullptr));
    EXPECT_NE(error.find(" - "), std::string::npos) << error;
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
}

}  // namespace
