/*
 * Drives the connection settings dialog and the collector dialog through their actions against a
 * live test server, and checks the message boxes, activity lines and stored configuration keys
 * that each action leaves. DialogsVelm's SetUp skips the test when no server is available and
 * points the process-wide settings at the server. It routes message boxes into a recorder and
 * activity lines into a locked list. ClosedPort supplies a loopback port that refuses connections,
 * so Reachable and Unreachable give customization strings for a server that answers and one that
 * cannot be reached. Tests count the boxes recorded before an action, then compare what came after
 * it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <mutex>

#include "integration/VelmTestServer.h"
#include "targetdb/TargetDbFixture.h"
#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigKorvanVelm.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/GuiTestSupport.h"

// The connection settings dialog and the collector dialog against the Velm
// test database: the sample root area's collectors (101 "SCADA CSV
// collector" and 102 "Spare collector" of this version, 103 "legacy
// collector" of version 7.2.0, 104 of another product), and a port on which
// nothing listens for a server that cannot be reached.
namespace {

// Collects activity lines under a mutex, so a dialog's worker thread can add lines while the test
// reads them on the main thread.
class LockedActivity : public IActivitySink {
public:
    void AddActivity(const std::string& text, int) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }
    std::vector<std::string> Lines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Searches a copy taken under the lock, so a line a worker adds meanwhile cannot disturb the
    // search; true only for an exact match of the whole line.
    bool Has(const std::string& line) const {
        const auto all = Lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A loopback port that refuses connections: bound, never listening.
class ClosedPort {
public:
    // Binding to port 0 lets the system pick a free loopback port, which getsockname reads back.
    // Without listen, connections to it are refused, and holding the bound socket keeps the port
    // from going to anything else while the fixture lives. If any step fails, port_ stays empty,
    // and SetUp asserts against that.
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) == 0) {
            port_ = std::to_string(ntohs(addr.sin_port));
        }
    }
    // The port stays reserved until this close, at the end of the fixture.
    ~ClosedPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    const std::string& port() const { return port_; }

private:
    int fd_;
    std::string port_;
};

// Gives the fixed answer from construction to every configuration password prompt, whatever its
// text, so a test decides whether a protected save may go on.
class AnsweringAsker : public IConfigPasswordAsker {
public:
    explicit AnsweringAsker(bool answer) : answer_(answer) {}
    bool AskForConfigPassword(const std::string&) override { return answer_; }

private:
    bool answer_;
};

// Keys in the backslash-separated form that Set and Item take.
constexpr const char* kDbType = "KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE";
constexpr const char* kProvider = "KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER";
constexpr const char* kDataSource = "KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE";
constexpr const char* kCustomizations = "KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS";
constexpr const char* kTimeout = "KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT";
constexpr const char* kCommandTimeout = "KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT";
constexpr const char* kInterfaceId = "KORVANVELM\\Y5_SERVER_INTERFACE_ID";

struct DialogsVelm : TargetDbFixture, ::testing::Test {
    // Runs before anything that uses server, since the lines after it dereference it.
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &lines;
        // A failed bind in ClosedPort would leave Unreachable naming no port at all.
        ASSERT_FALSE(closed.port().empty());
        // Clearing the flag here lets each test check that its actions left it unset.
        pw.gConfiguration.ChangeWasMade(false);
    }
    std::string Item(const char* key) const { return pw.gConfiguration.item(key); }
    // Returns the boxes recorded from index before onward: with 3 recorded before an action and 5
    // after, it returns the last 2. before must not exceed the current count.
    std::vector<RecordingPresenter::Box> BoxesSince(std::size_t before) const {
        const auto all = boxes.Boxes();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    // Customization strings naming a port: the test server's, or the one that refuses.
    std::string Reachable() const { return "Port=" + server->port; }
    std::string Unreachable() const { return "Port=" + closed.port(); }
    // The connection keys as they stand.
    std::vector<std::string> ConnectionKeys() const {
        std::vector<std::string> values;
        for (const char* key : {kDbType, kProvider, kDataSource, kCustomizations, kTimeout, kCommandTimeout})
            values.push_back(Item(key));
        return values;
    }

    // Null until SetUp finds a server.
    const VelmTestServer* server = nullptr;
    RecordingPresenter boxes;
    LockedActivity lines;
    ClosedPort closed;
};

// Clears the box, then types key by key, so the dialog's edit handlers see the text as an operator
// would enter it.
void Type(QLineEdit* box, const std::string& text) {
    box->selectAll();
    box->del();
    QTest::keyClicks(box, QString::fromStdString(text));
}

using ConnectionSettingsVelm = DialogsVelm;

// The test takes the values as typed, not the stored ones, opens the root
// area while the dialog's own progress window is shown, and stores nothing.
TEST_F(ConnectionSettingsVelm, TestConnectionUsesTheTypedValuesAndStoresNothing) {
    // Each case stores one port and types the other, so the outcome shows which one was used: a
    // refusal after typing the closed port over a stored reachable one proves the typed value
    // wins.
    const struct {
        std::string stored, typed;
        bool connects;
    } cases[] = {
        {Unreachable(), Reachable(), true},
        {Reachable(), Unreachable(), false},
    };
    for (const auto& c : cases) {
        Set(kCustomizations, c.stored);
        pw.gConfiguration.ChangeWasMade(false);
        // Taken after the case's value is stored, so the comparison at the end sees only what the
        // dialog itself changed.
        const auto keys = ConnectionKeys();
        CommonConfigKorvanVelm d(pw);
        d.show();
        Type(d.customization(), c.typed);
        const std::size_t before = boxes.Boxes().size();
        d.Action("connect")->trigger();
        const auto shown = BoxesSince(before);
        ASSERT_EQ(shown.size(), 1u) << c.typed;
        EXPECT_TRUE(lines.Has("Connecting to Korvan Velm server '" + server->host + "' ..."));
        if (c.connects) {
            EXPECT_EQ(shown[0].prompt, "Connection to Korvan Velm was successful.");
            EXPECT_EQ(shown[0].title, "Connection successful");
            EXPECT_EQ(shown[0].style, MsgBox::Information);
            EXPECT_EQ(lines.Lines().back(), "Connection to Korvan Velm was established.");
        } else {
            // rfind at position 0 is a prefix test: it returns 0 only when the prompt begins with
            // the text.
            EXPECT_EQ(shown[0].prompt.rfind("Connection Error :\r\n", 0), 0u) << shown[0].prompt;
            EXPECT_NE(shown[0].prompt.find("Connection refused"), std::string::npos) << shown[0].prompt;
            EXPECT_EQ(shown[0].title, "Connection test failed");
            EXPECT_EQ(shown[0].style, MsgBox::Exclamation);
            EXPECT_EQ(lines.Lines().back(), "Failed to Connect to Korvan Velm.");
        }
        EXPECT_FALSE(d.Progress()->isVisible());
        EXPECT_FALSE(d.Testing());
        EXPECT_TRUE(d.Action("check")->isEnabled());
        EXPECT_EQ(ConnectionKeys(), keys);
        EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
    }
}

// Every field is acceptable, including time-outs outside 1 to 99 that applying would clamp, so the
// only reason to refuse is the failed connection test. Apply and Save each show the failed test,
// then the refusal to apply.
TEST_F(ConnectionSettingsVelm, ApplyingWithAnUnreachableServerStoresNothing) {
    const auto keys = ConnectionKeys();
    CommonConfigKorvanVelm d(pw);
    d.show();
    QTest::keyClick(d.dbType(), Qt::Key_Up);  // Oracle, and its provider
    Type(d.provider(), server->driver);
    Type(d.datasource(), " " + server->host + " ");
    Type(d.customization(), Unreachable());
    Type(d.connection_timeout(), "0");
    Type(d.command_timeout(), "150");
    for (const char* key : {"check", "save"}) {
        const std::size_t before = boxes.Boxes().size();
        d.Action(key)->trigger();
        const auto shown = BoxesSince(before);
        ASSERT_EQ(shown.size(), 2u) << key;
        EXPECT_EQ(shown[0].title, "Connection test failed");
        EXPECT_EQ(shown[1].prompt, "Unable to apply settings");
        EXPECT_EQ(ConnectionKeys(), keys) << key;
        EXPECT_FALSE(pw.gConfiguration.ChangeWasMade()) << key;
        EXPECT_EQ(d.command_timeout()->text(), "150") << "the boxes keep what was typed";
    }
    // Save stops before writing: no configuration file exists afterwards.
    EXPECT_FALSE(FileSystem::IsFile(pw.gConfiguration.path()));
}

// Applying after a successful test: the type as 1 or 2, the texts trimmed,
// each time-out by the settings rules (clamped to 1 to 99, rounded) and
// shown as stored.
TEST_F(ConnectionSettingsVelm, ApplyingStoresTheTimeoutsByTheirRules) {
    // Worked examples of the stored rules: 0 and -4 clamp to 1, 150 and 100 clamp to 99, 3.5 gives
    // 4 and 2.5 gives 2 (halves go to the even number), 1e1 reads as 10, and the spaces around 7
    // are dropped.
    const struct {
        const char* connection;
        const char* command;
        const char* storedConnection;
        const char* storedCommand;
    } cases[] = {
        {"0", "30", "1", "30"},   {"150", "100", "99", "99"}, {"-4", "99", "1", "99"},
        {" 7 ", "2.5", "7", "2"}, {"3.5", "1e1", "4", "10"},
    };
    for (const auto& c : cases) {
        // Reconfigures for each case, because the previous case's apply stored trimmed texts and
        // its own time-outs.
        server->Configure(pw);
        CommonConfigKorvanVelm d(pw);
        d.show();
        Type(d.provider(), "  " + server->driver + " ");
        Type(d.datasource(), server->host + "  ");
        Type(d.customization(), " " + Reachable());
        Type(d.connection_timeout(), c.connection);
        Type(d.command_timeout(), c.command);
        const std::size_t before = boxes.Boxes().size();
        d.Action("check")->trigger();
        const auto shown = BoxesSince(before);
        ASSERT_EQ(shown.size(), 1u) << c.connection << " " << c.command;
        EXPECT_EQ(shown[0].prompt, "Connection to Korvan Velm was successful.");
        EXPECT_EQ(Item(kTimeout), c.storedConnection) << c.connection;
        EXPECT_EQ(Item(kCommandTimeout), c.storedCommand) << c.command;
        EXPECT_EQ(d.connection_timeout()->text().toStdString(), c.storedConnection);
        EXPECT_EQ(d.command_timeout()->text().toStdString(), c.storedCommand);
        // No type is chosen in this test, so the loaded type is what gets applied, and it is
        // expected as 2.
        EXPECT_EQ(Item(kDbType), "2");
        EXPECT_EQ(Item(kProvider), server->driver);
        EXPECT_EQ(Item(kDataSource), server->host);
        EXPECT_EQ(Item(kCustomizations), Reachable());
    }
}

// Saving applies and writes the file; a save the configuration password
// does not allow says so, and keeps what was applied.
TEST_F(ConnectionSettingsVelm, SavingAppliesThenWritesTheConfigurationFile) {
    // With protection on, saving asks the password asker before writing the file.
    Set("OPTIONS\\PASSWORD_PROTECT_CONFIG", "YES");
    Set("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "secret");
    const struct {
        bool passwordGiven;
        const char* shown;
    } cases[] = {{false, "Unable to save configuration"}, {true, "Saved successfully"}};
    for (const auto& c : cases) {
        AnsweringAsker asker(c.passwordGiven);
        // pw holds a raw pointer to an asker on the stack, so it is reset right after the save,
        // before the asker goes out of scope.
        pw.passwordAsker = &asker;
        CommonConfigKorvanVelm d(pw);
        d.show();
        Type(d.connection_timeout(), "150");
        const std::size_t before = boxes.Boxes().size();
        d.Action("save")->trigger();
        pw.passwordAsker = nullptr;
        const auto shown = BoxesSince(before);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].prompt, "Connection to Korvan Velm was successful.");
        // The apply succeeds in both cases, so the clamped time-out 99 is stored even when the
        // write is refused.
        EXPECT_EQ(shown[1].prompt, c.shown);
        EXPECT_EQ(Item(kTimeout), "99");
        const bool written = FileSystem::IsFile(pw.gConfiguration.path());
        EXPECT_EQ(written, c.passwordGiven);
        if (written) {
            EXPECT_NE(ReadText(pw.gConfiguration.path()).find(Reachable()), std::string::npos);
        }
    }
}

using CollectorDialogVelm = DialogsVelm;

// Each row as "text = id", with the id taken from the item's data: for example "Spare collector =
// 102".
std::vector<std::string> Entries(const CommonConfigCollector& d) {
    std::vector<std::string> entries;
    for (int i = 0; i < d.dbCollector()->count(); ++i) {
        entries.push_back(d.dbCollector()->itemText(i).toStdString() + " = " +
                          std::to_string(d.dbCollector()->itemData(i).toLongLong()));
    }
    return entries;
}

// This product's collectors by name without regard to case, after entry 0;
// the stored one is selected, and entry 0 when it is none of them.
TEST_F(CollectorDialogVelm, ListsThisProductsCollectorsAndSelectsTheStoredOne) {
    // Stored id to selected row of the sorted list: 102 is row 3, 101 row 2, and "103.0" reads as
    // 103, row 1. Another product's 104, an unknown id, 0 and a non-number all select row 0.
    const struct {
        const char* stored;
        int selected;
    } cases[] = {{"102", 3}, {"101", 2}, {"103.0", 1}, {"104", 0}, {"999", 0}, {"0", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        Set(kInterfaceId, c.stored);
        CommonConfigCollector d(pw);
        ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
        EXPECT_TRUE(d.ListRead());
        // "legacy" sorts before "SCADA" and "Spare", which shows that the name comparison ignores
        // case.
        EXPECT_EQ(Entries(d), (std::vector<std::string>{std::string(CommonConfigCollector::NotYetAssigned) + " = 0",
                                                        "legacy collector = 103", "SCADA CSV collector = 101",
                                                        "Spare collector = 102"}));
        // One version per collector row, in list order, with row 0 left out.
        EXPECT_EQ(d.Versions(), (std::vector<std::string>{"7.2.0", "8.0.3", "8.0.3"}));
        EXPECT_EQ(d.dbCollector()->currentIndex(), c.selected) << c.stored;
        EXPECT_TRUE(d.Action("check")->isEnabled());
        EXPECT_TRUE(d.Action("save")->isEnabled());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(lines.Has("Connection to Korvan Velm was established."));
}

// Applying stores the chosen id, names the entry in the activity list (not
// in the session log) and warns when the collector links to another version.
TEST_F(CollectorDialogVelm, ApplyingStoresTheChosenCollector) {
    const std::string versionWarning =
        "Warning :\r\nThe collector that you selected links to a different version (7.2.0)  of the interface than the "
        "inteface that is current running (8.0.3)\r\nYou need to update your y5_server_lu file or link the collector "
        "to the correct version in Korvan Velm client.";
    const struct {
        const char* chosen;
        const char* stored;
        bool warned;
    } cases[] = {
        {"SCADA CSV collector", "101", false},
        {"legacy collector", "103", true},
        {CommonConfigCollector::NotYetAssigned, "0", false},
    };
    // The stored id starts at 102, and each case applies over what the previous case stored. The
    // dialog is rebuilt each time, so it loads the current value.
    Set(kInterfaceId, "102");
    for (const auto& c : cases) {
        CommonConfigCollector d(pw);
        d.show();
        ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
        // findText gives -1 when no row matches, which would clear the selection; every chosen
        // name here is in the list.
        d.dbCollector()->setCurrentIndex(d.dbCollector()->findText(c.chosen));
        const std::size_t before = boxes.Boxes().size();
        d.Action("check")->trigger();
        EXPECT_EQ(Item(kInterfaceId), c.stored);
        const std::string line = std::string("This Collector is now designated as : ") + c.chosen;
        EXPECT_EQ(lines.Lines().back(), line);
        // The designation must reach the activity list but not the session log.
        EXPECT_FALSE(Logged(line));
        const auto shown = BoxesSince(before);
        if (c.warned) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].prompt, versionWarning);
            EXPECT_EQ(shown[0].title, "Version Validation Failed");
            EXPECT_EQ(shown[0].style, 16432);
        } else {
            EXPECT_TRUE(shown.empty()) << shown[0].prompt;
        }
        EXPECT_TRUE(d.isVisible());
    }
}

// The only box is the save confirmation, because a collector of the running version adds no
// warning when applied.
TEST_F(CollectorDialogVelm, SavingAppliesThenWritesTheConfigurationFile) {
    CommonConfigCollector d(pw);
    ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
    d.dbCollector()->setCurrentIndex(d.dbCollector()->findText("Spare collector"));
    d.Action("save")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Saved successfully");
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Information);
    EXPECT_EQ(lines.Lines().back().rfind("Configuration saved to ", 0), 0u);
    EXPECT_TRUE(lines.Has("This Collector is now designated as : Spare collector"));
    // The id is stored as element text, so finding the tag followed by 102 proves that the new
    // choice was written.
    EXPECT_NE(ReadText(pw.gConfiguration.path()).find("<Y5_SERVER_INTERFACE_ID>102<"), std::string::npos);
}

// An unreachable server: the Part's message, entry 0 alone, and no way to
// apply, so that the stored collector stays.
TEST_F(CollectorDialogVelm, AnUnreachableServerLeavesTheStoredCollector) {
    // The closed port makes the reader's connection get refused at once instead of waiting out a
    // time-out, so loading ends quickly.
    Set(kCustomizations, Unreachable());
    Set(kInterfaceId, "101");
    CommonConfigCollector d(pw);
    ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt.rfind("Error :\r\n", 0), 0u);
    EXPECT_NE(boxes.Boxes()[0].prompt.find("Connection refused"), std::string::npos) << boxes.Boxes()[0].prompt;
    EXPECT_EQ(boxes.Boxes()[0].title, "Failed to connect to Korvan Velm");
    EXPECT_EQ(d.dbCollector()->count(), 1);
    // With the list unread, Apply and Save stay disabled, so the stored 101 cannot be replaced by
    // row 0's id.
    EXPECT_FALSE(d.Action("check")->isEnabled());
    EXPECT_FALSE(d.Action("save")->isEnabled());
    EXPECT_EQ(Item(kInterfaceId), "101");
    EXPECT_TRUE(lines.Has("Failed to Connect to Korvan Velm."));
}

}  // namespace
