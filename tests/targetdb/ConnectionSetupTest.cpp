/*
 * Tests for connection setup. InitConnectionManager copies the connection settings into a
 * ConnectionManager and the shared gDbType. OpenConnection opens a connection either directly in
 * service mode or around a progress window. The fixture stores a full valid set of settings and
 * gives the fake connection a connection string. Each test then changes one thing and checks the
 * values, log text, activity lines and the order of the window calls that result.
 */
#include <gtest/gtest.h>

#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

namespace {

struct ConnectionSetupTest : TargetDbFixture, ::testing::Test {
    // Every key gets a usable value here, so a test that wants a refusal or a bad number overrides
    // only the key it is about. The Data Source in the connection string, velm-server, is the name
    // the interactive activity lines quote.
    ConnectionSetupTest() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=5433");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "7");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", "45");
        connection.ConnectionString("Provider=P;Data Source=velm-server;Initial Catalog=ZEPROOT");
    }
    FakeDbConnection connection;
};

// Records what the window was asked to do, in order.
struct RecordingProgress : IConnectProgress {
    // Holds a reference, not a copy, so the vector must outlive the window; each test declares it
    // first.
    explicit RecordingProgress(std::vector<std::string>& recorded) : events(recorded) {}
    void Show() override { events.push_back("show"); }
    void Hide() override { events.push_back("hide"); }
    void LetEventsRun() override { events.push_back("events"); }
    // Returning nullopt while modal is false makes OpenConnection take its own show, events, hide
    // road. When modal is true, this opens the connection itself but still answers false with its
    // own message, so a test can tell the window's answer from the connection's state.
    std::optional<bool> AttemptModally(DbConnection& c, std::string& error) override {
        if (!modal) return std::nullopt;
        events.push_back("modal");
        c.Open();
        error = "from the window";
        return false;
    }
    std::vector<std::string>& events;
    bool modal = false;
};

// Timeouts come out as integers (7 and 45). The built string carries Persist Security Info=False
// whatever catalogue is passed, here "x".
TEST_F(ConnectionSetupTest, InitialisesTheManagerFromTheConnectionKeysAndSetsTheDatabaseKind) {
    ConnectionManager m(pw);
    ASSERT_TRUE(InitConnectionManager(pw, m));
    EXPECT_EQ(pw.gDbType, 2);
    EXPECT_EQ(m.DB_PROVIDER(), "PostgreSQL Unicode");
    EXPECT_EQ(m.DB_DATASOURCE(), "127.0.0.1");
    EXPECT_EQ(m.DB_CUSTOMIZATION(), "Port=5433");
    EXPECT_EQ(m.CONNECTION_TIMEOUT_s(), 7);
    EXPECT_EQ(m.COMMAND_TIMEOUT_s(), 45);
    EXPECT_NE(m.BuildConnectionString("x").find("Persist Security Info=False"), std::string::npos);
}

// A data source of only spaces makes the call return false, yet gDbType already holds 1, so the
// kind is stored even when the settings are refused.
TEST_F(ConnectionSetupTest, RefusedSettingsStillSetTheDatabaseKind) {
    ConnectionManager m(pw);
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "1");
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "  ");
    EXPECT_FALSE(InitConnectionManager(pw, m));
    EXPECT_EQ(pw.gDbType, 1);
}

// Two bad numbers in one call are both logged with their raw text, so parsing goes on past the
// first one. Each bad number falls back to its own default: 0 for the kind, 15 for the connection
// timeout.
TEST_F(ConnectionSetupTest, ANonNumericDatabaseKindIsLoggedAndRefused) {
    ConnectionManager m(pw);
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "SQL");
    Set("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "soon");
    EXPECT_FALSE(InitConnectionManager(pw, m));
    EXPECT_EQ(pw.gDbType, 0);
    EXPECT_TRUE(
        Logged("The connection setting KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE is not a usable number "
               "('SQL'); using 0."))
        << LogText();
    EXPECT_TRUE(
        Logged("The connection setting KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT is not a usable number "
               "('soon'); using 15."));
}

// With no window in service mode, a failure formats the error as number, space, dash, space,
// message ("101 - connection refused"). Neither outcome writes an activity line.
TEST_F(ConnectionSetupTest, ServiceModeOpensDirectlyAndReportsNothing) {
    pw.gNTServiceMode = true;
    std::string error;
    EXPECT_TRUE(OpenConnection(pw, connection, error, false, nullptr));
    EXPECT_TRUE(connection.IsOpen());
    connection.Close();
    connection.openError = ZepError(101, "connection refused");
    EXPECT_FALSE(OpenConnection(pw, connection, error, false, nullptr));
    EXPECT_EQ(error, "101 - connection refused");
    EXPECT_TRUE(activity.lines.empty());
}

// The window is shown, events are let run once, then it is hidden. Two activity lines bracket the
// attempt, and the error stays empty on success.
TEST_F(ConnectionSetupTest, InteractiveReportsTheAttemptAroundTheProgressWindow) {
    std::vector<std::string> events;
    RecordingProgress progress(events);
    std::string error;
    EXPECT_TRUE(OpenConnection(pw, connection, error, false, &progress));
    EXPECT_EQ(events, (std::vector<std::string>{"show", "events", "hide"}));
    EXPECT_EQ(activity.lines, (std::vector<std::string>{"Connecting to Korvan Velm server 'velm-server' ...",
                                                        "Connection to Korvan Velm was established."}));
    EXPECT_TRUE(error.empty());
}

// A failed open still hides the window and uses the same error format as service mode.
TEST_F(ConnectionSetupTest, InteractiveFailureHidesTheWindowAndGivesTheError) {
    connection.openError = ZepError(101, "connection refused");
    std::vector<std::string> events;
    RecordingProgress progress(events);
    std::string error;
    EXPECT_FALSE(OpenConnection(pw, connection, error, false, &progress));
    EXPECT_EQ(error, "101 - connection refused");
    EXPECT_EQ(events, (std::vector<std::string>{"show", "events", "hide"}));
    EXPECT_EQ(activity.lines, (std::vector<std::string>{"Connecting to Korvan Velm server 'velm-server' ...",
                                                        "Failed to Connect to Korvan Velm."}));
    // Without a window the same road is taken.
    activity.lines.clear();
    // A null window with the same failure still ends with the same activity line.
    EXPECT_FALSE(OpenConnection(pw, connection, error, false, nullptr));
    EXPECT_EQ(activity.lines.back(), "Failed to Connect to Korvan Velm.");
}

// Passing true asks for the modal form. Whether the window takes it is decided by the window's own
// answer.
TEST_F(ConnectionSetupTest, ModalFormLeavesTheAttemptToTheWindowWhenItCan) {
    std::vector<std::string> events;
    RecordingProgress progress(events);
    std::string error;
    // A window that cannot run modally: the non-modal road.
    EXPECT_TRUE(OpenConnection(pw, connection, error, true, &progress));
    EXPECT_EQ(events, (std::vector<std::string>{"show", "events", "hide"}));
    connection.Close();
    events.clear();
    progress.modal = true;
    // Once the window runs the attempt, OpenConnection makes no show or hide calls of its own. It
    // returns the window's false and message, even though the window did open the connection.
    EXPECT_FALSE(OpenConnection(pw, connection, error, true, &progress));
    EXPECT_EQ(events, (std::vector<std::string>{"modal"}));
    EXPECT_EQ(error, "from the window");
}

}  // namespace
