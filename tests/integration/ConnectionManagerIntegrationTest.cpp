#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "integration/VelmTestServer.h"
#include "platform/OdbcConnection.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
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
    OdbcConnection rootArea;
    m.ConfigCnn4ZEPROOT(rootArea);
    std::string error;
    ASSERT_TRUE(OpenConnection(pw, rootArea, error, false, nullptr)) << error;
    const DbRows collector = rootArea.Query("select name from y5_server where interface_id=101");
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
    OdbcConnection rootArea;
    m.ConfigCnn4ZEPROOT(rootArea);
    rootArea.Open();
    m.DataSourceReplace(true);
    ASSERT_TRUE(m.RefreshDsHASH(rootArea));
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
    OdbcConnection rootArea;
    m.ConfigCnn4ZEPROOT(rootArea);
    std::string error;
    EXPECT_FALSE(OpenConnection(pw, rootArea, error, false, nullptr));
    EXPECT_NE(error.find(" - "), std::string::npos);
    EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
    EXPECT_EQ(activity.lines.back(), "Failed to Connect to Korvan Velm.");
}

// Passwords holding what connection strings use themselves ('}' closes a
// braced ODBC value, ';' ends an item) log in as they are: the facility's
// own role (the Oracle form: the area is the user) gets each in turn.
TEST_F(ConnectionManagerIntegrationTest, PasswordsWithBracesAndSeparatorsLogIn) {
    const std::string role = UniqueFacilityName("brace");
    auto owner = server->ConnectAsOwner();
    owner->Execute("CREATE ROLE \"" + role + "\" LOGIN");
    for (const char* password : {"a}b;c", "}", "{x}", ";", "p}}q", "x=\"}\"; Server=nowhere"}) {
        SCOPED_TRACE(password);
        owner->Execute("ALTER ROLE \"" + role + "\" PASSWORD '" + password + "'");
        WriteText(pw.programFolder + "/tzpo.pzt", EncodePasswordLine(password));
        ConnectionManager m(pw);
        ASSERT_EQ(m.password(), password);
        ASSERT_TRUE(
            m.Init(1, server->driver, server->host, "Port=" + server->port + ";Database=postgres", false, 10, 30));
        OdbcConnection area;
        m.ConfigCnn4FACILITY(area, role);
        std::string error;
        ASSERT_TRUE(OpenConnection(pw, area, error, false, nullptr)) << error;
        EXPECT_EQ(area.Query("select current_user").rows[0][0].text(), role);
    }
    owner->Execute("DROP ROLE \"" + role + "\"");
}

TEST_F(ConnectionManagerIntegrationTest, AStoppedServerFailsWithNumberAndDescription) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=1");
    pw.gNTServiceMode = true;
    ConnectionManager m(pw);
    ASSERT_TRUE(InitConnectionManager(pw, m));
    OdbcConnection rootArea;
    m.ConfigCnn4ZEPROOT(rootArea);
    std::string error;
    EXPECT_FALSE(OpenConnection(pw, rootArea, error, false, nullptr));
    EXPECT_NE(error.find(" - "), std::string::npos) << error;
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
}

}  // namespace

// A facility whose name holds ";server=..." must reach the configured server
// (which refuses the odd database name), never the host that the name spells
// out: a listener there, on the test server's port (the configured port
// item follows and wins), sees no connection.
TEST(ConnectionStringIntegrationTest, AFacilityNameCannotRedirectTheConnection) {
    const VelmTestServer* server = nullptr;
    VELM_SERVER_OR_SKIP(server);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(server->port)));
    ASSERT_EQ(::inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr), 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const std::string port = server->port;

    TargetDbFixture f;
    server->Configure(f.pw);
    ConnectionManager m(f.pw);
    ASSERT_TRUE(InitConnectionManager(f.pw, m));
    for (const std::string& name : std::vector<std::string>{
             "x;server=127.0.0.2", "x;Server={127.0.0.2};Port=" + port + ";", "x\";server=127.0.0.2"}) {
        OdbcConnection facility;
        m.ConfigCnn4FACILITY(facility, name);
        std::string error;
        EXPECT_FALSE(OpenConnection(f.pw, facility, error, false, nullptr)) << name;
        pollfd p{listener, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 200), 0) << "a connection reached 127.0.0.2:" << port << " for " << name;
    }
    ::close(listener);
}
