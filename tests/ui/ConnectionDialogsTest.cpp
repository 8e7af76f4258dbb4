#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "targetdb/TargetDbFixture.h"
#include "ui/BackgroundTask.h"
#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigKorvanVelm.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/GuiTestSupport.h"
#include "ui/HelpViewer.h"

// The connection settings dialog and the collector dialog without a
// database: what they load, what they show, and how they refuse settings
// that cannot work. The tests against the test server are in
// ConnectionDialogsVelmTest.cpp.
namespace {

// Activity lines as the main window's list receives them, from any thread.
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

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct ConnectionDialogs : TargetDbFixture, ::testing::Test {
    ConnectionDialogs() {
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &lines;
    }
    std::string Item(const char* key) const { return pw.gConfiguration.item(key); }

    RecordingPresenter boxes;
    LockedActivity lines;
};

void Type(QLineEdit* box, const std::string& text) {
    box->selectAll();
    box->del();
    QTest::keyClicks(box, QString::fromStdString(text));
}

struct Button {
    const char* key;
    const char* caption;
    const char* tip;
};

// The captions and the form of the rows, as the operator reads them.
std::vector<std::string> FormLabels(const QGroupBox* frame) {
    std::vector<std::string> labels;
    for (const QLabel* l : frame->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
    return labels;
}

void ExpectButtons(const QToolBar* bar, const std::vector<Button>& expected) {
    const auto actions = bar->actions();
    ASSERT_EQ(static_cast<std::size_t>(actions.size()), expected.size()) << bar->objectName().toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QAction* a = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(a->objectName().toStdString(), expected[i].key);
        EXPECT_EQ(a->text().toStdString(), expected[i].caption);
        EXPECT_EQ(a->toolTip().toStdString(), expected[i].tip);
        EXPECT_FALSE(a->icon().isNull()) << expected[i].key;
    }
}

constexpr const char* kApplyTip = "Applies settings (but does not save into configuration XML)";
constexpr const char* kSaveTip = "Applies Settings and Saves them into Configuration XML";

TEST_F(ConnectionDialogs, TheConnectionDialogShowsItsCaptionsAndButtons) {
    CommonConfigKorvanVelm d(pw);
    EXPECT_EQ(d.windowTitle(), "Connection To Korvan Velm");
    const auto* connection = d.findChild<QGroupBox*>("fraConnection");
    const auto* advanced = d.findChild<QGroupBox*>("fraAdvanced");
    ASSERT_TRUE(connection && advanced);
    EXPECT_EQ(connection->title(), "Korvan Velm Connection Configuration");
    EXPECT_EQ(advanced->title(), "Advanced Configuration");
    EXPECT_EQ(FormLabels(connection),
              (std::vector<std::string>{"Database Type", "OLE DB Provider", "Data Source", "Customizations"}));
    EXPECT_EQ(FormLabels(advanced),
              (std::vector<std::string>{"Connection Timeout in Seconds", "Command Timeout in Seconds"}));
    ASSERT_EQ(d.dbType()->count(), 2);
    EXPECT_EQ(d.dbType()->itemText(0), "Oracle");
    EXPECT_EQ(d.dbType()->itemText(1), "Microsoft SQL Server");
    ExpectButtons(d.myToolBar(), {{"check", "Apply Settings", kApplyTip},
                                  {"save", "Save Settings", kSaveTip},
                                  {"help", "Help", "Displays Help Article"},
                                  {"close", "Close", "Closes this form"}});
    ExpectButtons(d.cnnToolBar(), {{"connect", "Test Connection", "Attempts to connect to Korvan Velm"}});
    EXPECT_EQ(d.Progress()->parentWidget(), &d) << "the progress window belongs to the dialog";
}

// Loading: the stored type numerically 1 is Oracle, anything else SQL
// Server; the stored provider stays as it is (selecting the type must not
// replace it); a time-out that is not a number shows the default.
TEST_F(ConnectionDialogs, LoadingShowsTheStoredSettings) {
    const struct {
        const char* dbType;
        const char* connectionTimeout;
        const char* commandTimeout;
        int shownType;
        const char* shownConnection;
        const char* shownCommand;
    } cases[] = {
        {"1", "12", "45", CommonConfigKorvanVelm::Oracle, "12", "45"},
        {" 1.0 ", "abc", "", CommonConfigKorvanVelm::Oracle, "15", "30"},
        {"2", "", "7", CommonConfigKorvanVelm::SqlServer, "15", "7"},
        {"3", "150", "0", CommonConfigKorvanVelm::SqlServer, "150", "0"},
        {"Oracle", "1e1", "x9", CommonConfigKorvanVelm::SqlServer, "1e1", "30"},
    };
    for (const auto& c : cases) {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", c.dbType);
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", " db.example ");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=5433");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", c.connectionTimeout);
        Set("KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", c.commandTimeout);
        CommonConfigKorvanVelm d(pw);
        EXPECT_EQ(d.dbType()->currentIndex(), c.shownType) << c.dbType;
        EXPECT_EQ(d.provider()->text(), "PostgreSQL Unicode") << c.dbType;
        EXPECT_EQ(d.datasource()->text(), " db.example ");
        EXPECT_EQ(d.customization()->text(), "Port=5433");
        EXPECT_EQ(d.connection_timeout()->text(), c.shownConnection) << c.connectionTimeout;
        EXPECT_EQ(d.command_timeout()->text(), c.shownCommand) << c.commandTimeout;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ConnectionDialogs, ALoadThatCannotReadTheSettingsSaysSo) {
    ProcessWide bare(clock, zone);
    bare.gMsgBoxHandler.Presenter(&boxes);
    CommonConfigKorvanVelm d(bare);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Failed to refresh UI from CONFIG");
}

// Choosing a database type, with the keyboard as with the mouse, proposes
// its provider; the operator may then type another.
TEST_F(ConnectionDialogs, ChoosingADatabaseTypeFillsTheProvider) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
    CommonConfigKorvanVelm d(pw);
    d.show();
    ASSERT_EQ(d.dbType()->currentIndex(), CommonConfigKorvanVelm::SqlServer);
    QTest::keyClick(d.dbType(), Qt::Key_Up);
    EXPECT_EQ(d.dbType()->currentIndex(), CommonConfigKorvanVelm::Oracle);
    EXPECT_EQ(d.provider()->text(), "OraOLEDB.Oracle");
    QTest::keyClick(d.dbType(), Qt::Key_Down);
    EXPECT_EQ(d.provider()->text(), "SQLNCLI");
    Type(d.provider(), "PostgreSQL Unicode");
    EXPECT_EQ(d.provider()->text(), "PostgreSQL Unicode");
}

// Settings the connection manager refuses, and a time-out that is no number
// or too large for its key, are refused before any connection is attempted,
// by Apply, Save and Test Connection alike; nothing is stored. A refused
// time-out gives one message naming its box and keeps what was typed.
TEST_F(ConnectionDialogs, SettingsThatCannotBeTestedAreNeitherTestedNorStored) {
    const auto refused = [](const std::string& field, const std::string& typed, const std::string& range) {
        return "Invalid value provided for '" + field + "': \"" + typed + "\" is not a number " + range +
               ". Nothing was applied.";
    };
    const std::string connection = "Connection Timeout in Seconds", command = "Command Timeout in Seconds";
    const struct {
        const char* provider;
        const char* dataSource;
        const char* connectionTimeout;
        const char* commandTimeout;
        std::vector<std::string> shown;  // prompts after "check"
    } cases[] = {
        {"SQLNCLI", "   ", "15", "30", {"Connection Init Failed", "Unable to apply settings"}},
        {"  ", "server", "15", "30", {"Connection Init Failed", "Unable to apply settings"}},
        {"SQLNCLI", "server", "40000", "30", {refused(connection, "40000", "from 1 to 99")}},
        {"SQLNCLI", "server", "15", "-40000", {refused(command, "-40000", "from 1 to 99")}},
        {"SQLNCLI", "server", "abc", "30", {refused(connection, "abc", "from 1 to 99")}},
        {"SQLNCLI", "server", "15", "", {refused(command, "", "from 1 to 99")}},
    };
    for (const auto& c : cases) {
        for (const char* button : {"check", "save", "connect"}) {
            SCOPED_TRACE(std::string(button) + " " + c.connectionTimeout + " " + c.commandTimeout);
            CommonConfigKorvanVelm d(pw);
            d.show();
            Type(d.provider(), c.provider);
            Type(d.datasource(), c.dataSource);
            Type(d.connection_timeout(), c.connectionTimeout);
            Type(d.command_timeout(), c.commandTimeout);
            const std::size_t before = boxes.Boxes().size();
            pw.gConfiguration.ChangeWasMade(false);
            d.Action(button)->trigger();
            std::vector<std::string> expected = c.shown;
            // Test Connection applies nothing, so it adds nothing about applying.
            if (std::string(button) == "connect" && expected.back() == "Unable to apply settings") expected.pop_back();
            const auto all = boxes.Boxes();
            std::vector<std::string> shown;
            for (std::size_t i = before; i < all.size(); ++i) shown.push_back(all[i].prompt);
            EXPECT_EQ(shown, expected) << c.dataSource;
            if (c.shown.size() == 2) {
                EXPECT_EQ(all[before].title, "Connection test failed");
                EXPECT_EQ(all[before].style, MsgBox::Exclamation);
            } else {
                EXPECT_EQ(all[before].title, "Validation failed");
                EXPECT_EQ(d.connection_timeout()->text().toStdString(), c.connectionTimeout);
                EXPECT_EQ(d.command_timeout()->text().toStdString(), c.commandTimeout);
            }
            EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
            EXPECT_EQ(Item("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE"), "localhost\\zepsql");
            EXPECT_EQ(Item("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT"), "15");
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.Action("check")->isEnabled());
        }
    }
    EXPECT_TRUE(lines.Lines().empty()) << "no connection attempted: " << lines.Lines().front();
}

TEST_F(ConnectionDialogs, HelpOpensEachDialogsTopic) {
    {
        CommonConfigKorvanVelm d(pw);
        d.Action("help")->trigger();
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_EQ(CurrentHelpViewer()->CurrentPage().toString(), "qrc:/help/12037.html");
    }
    {
        CommonConfigCollector d(pw);
        d.Action("help")->trigger();
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_EQ(CurrentHelpViewer()->CurrentPage().toString(), "qrc:/help/12042.html");
        ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
    }
    for (const auto& b : boxes.Boxes()) EXPECT_NE(b.prompt, "Unable to display help");
}

TEST_F(ConnectionDialogs, TheCollectorDialogShowsItsCaptionsAndButtons) {
    CommonConfigCollector d(pw);
    EXPECT_EQ(d.windowTitle(), "Collector Configuration");
    const auto* frame = d.findChild<QGroupBox*>("fraCollector");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->title(), "Which Korvan Velm Y5 Interface Am I ?");
    EXPECT_EQ(d.dbCollector()->parentWidget(), frame);
    ExpectButtons(d.myToolBar(), {{"check", "Apply Settings", kApplyTip},
                                  {"save", "Save Settings", kSaveTip},
                                  {"help", "Help", "Displays Help Article"},
                                  {"Close", "Close", "Closes this form"}});
    EXPECT_EQ(d.Action("close"), d.Action("Close")) << "keys are compared in lower case";
    ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
}

// Settings the connection manager refuses: the message of the Part, the
// list holds entry 0 alone, and the dialog cannot apply: applying would
// replace the stored collector by none.
TEST_F(ConnectionDialogs, ACollectorListThatCannotBeReadLeavesTheStoredCollector) {
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", " ");
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "101");
    CommonConfigCollector d(pw);
    d.show();
    EXPECT_TRUE(d.Loading());
    EXPECT_FALSE(d.Action("check")->isEnabled());
    EXPECT_TRUE(d.Action("Close")->isEnabled()) << "closing abandons the reading";
    EXPECT_TRUE(d.Action("help")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !d.Loading(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Unable to init Korvan Velm Connection Manager");
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Exclamation);
    ASSERT_EQ(d.dbCollector()->count(), 1);
    EXPECT_EQ(d.dbCollector()->currentText(), CommonConfigCollector::NotYetAssigned);
    EXPECT_FALSE(d.ListRead());
    EXPECT_FALSE(d.Action("check")->isEnabled());
    EXPECT_FALSE(d.Action("save")->isEnabled());
    EXPECT_TRUE(d.Action("Close")->isEnabled());
    d.Action("check")->trigger();
    d.CheckPressed();
    EXPECT_EQ(Item("KORVANVELM\\Y5_SERVER_INTERFACE_ID"), "101");
    d.Action("Close")->trigger();
    EXPECT_FALSE(d.isVisible());
}

// A dialog closed by its owner while the list is still being read does not
// wait for the reader; the program does, before the process-wide objects
// the reader uses go away, and the reader's answer reaches nothing.
TEST_F(ConnectionDialogs, ACollectorDialogDestroyedWhileReadingLeavesTheReaderToTheProgram) {
    for (int i = 0; i < 3; ++i) {
        auto d = std::make_unique<CommonConfigCollector>(pw);
        EXPECT_TRUE(d->Loading());
        d.reset();
    }
    WaitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty()) << "a result for a closed dialog is dropped";
}

}  // namespace

namespace {

// A loopback port that takes connections and never says a word, as a host
// that does not answer: every connection is held until the listener stops,
// by itself after `lifetime` (or when it goes), and then closed.
class SilentListener {
public:
    explicit SilentListener(std::chrono::milliseconds lifetime)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)), until_(std::chrono::steady_clock::now() + lifetime) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            return;
        }
        port_ = std::to_string(ntohs(addr.sin_port));
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    const std::string& port() const { return port_; }
    int Accepted() const { return accepted_; }
    bool Stopped() const { return stopped_; }

private:
    void Run() {
        std::vector<int> held;
        while (!stop_ && std::chrono::steady_clock::now() < until_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    held.push_back(c);
                    ++accepted_;
                }
            }
        }
        // Said before the connections close: a client sees its connection
        // end only after this holds.
        stopped_ = true;
        for (int c : held) ::close(c);
    }

    int fd_;
    std::chrono::steady_clock::time_point until_;
    std::string port_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// The dialog pointed at the silent listener, with a time-out far longer
// than any test here waits.
void PointAtSilentHost(CommonConfigKorvanVelm& d, const SilentListener& host) {
    Type(d.provider(), "PostgreSQL Unicode");
    Type(d.datasource(), "127.0.0.1");
    Type(d.customization(), "Port=" + host.port());
    Type(d.connection_timeout(), "60");
}

}  // namespace

// While a test waits for a host that does not answer, the progress window
// has a Cancel button that abandons the attempt (pressed by keyboard here),
// and the dialog's Close stays usable: closing the dialog abandons it too.
// The worker finishes on its own later; its answer reaches nothing, also
// when the dialog is gone by then.
TEST_F(ConnectionDialogs, ATestOfAHostThatDoesNotAnswerCanBeCancelledOrClosed) {
    enum class Way { CancelKey, EscapeOnProgress, CloseDialog, CancelDuringApply };
    for (Way way : {Way::CancelKey, Way::EscapeOnProgress, Way::CloseDialog, Way::CancelDuringApply}) {
        SCOPED_TRACE(static_cast<int>(way));
        SilentListener host(std::chrono::seconds(2));
        ASSERT_FALSE(host.port().empty());
        const std::size_t before = boxes.Boxes().size();
        pw.gConfiguration.ChangeWasMade(false);
        {
            CommonConfigKorvanVelm d(pw);
            d.show();
            QApplication::setActiveWindow(&d);
            PointAtSilentHost(d, host);
            struct During {
                bool seen = false, testing = false, progressShown = false, cancelShown = false, closeEnabled = false,
                     applyEnabled = true, dialogEnabled = false;
            } during;
            QTimer::singleShot(300, &d, [&] {
                during.seen = true;
                during.testing = d.Testing();
                during.progressShown = d.Progress()->isVisible();
                during.cancelShown = d.Progress()->CancelButton()->isVisible();
                during.closeEnabled = d.Action("close")->isEnabled();
                during.applyEnabled = d.Action("check")->isEnabled();
                during.dialogEnabled = d.isEnabled() && !d.Progress()->isModal();
                switch (way) {
                    case Way::CancelKey:
                    case Way::CancelDuringApply: {
                        QPushButton* cancel = d.Progress()->CancelButton();
                        cancel->setFocus();
                        QTest::keyClick(cancel, Qt::Key_Space);
                        break;
                    }
                    case Way::EscapeOnProgress:
                        QTest::keyClick(d.Progress(), Qt::Key_Escape);
                        break;
                    case Way::CloseDialog:
                        d.close();  // as the window manager's close does
                        break;
                }
            });
            QElapsedTimer waited;
            waited.start();
            d.Action(way == Way::CancelDuringApply ? "check" : "connect")->trigger();
            EXPECT_LT(waited.elapsed(), 3000) << "the wait ends at once";
            EXPECT_TRUE(during.seen);
            EXPECT_TRUE(during.testing);
            EXPECT_TRUE(during.progressShown);
            EXPECT_TRUE(during.cancelShown);
            EXPECT_TRUE(during.closeEnabled);
            EXPECT_FALSE(during.applyEnabled);
            EXPECT_TRUE(during.dialogEnabled);
            EXPECT_GE(host.Accepted(), 1) << "the attempt reached the host";
            EXPECT_FALSE(d.Testing());
            EXPECT_TRUE(d.Cancelled());
            EXPECT_FALSE(d.Progress()->isVisible());
            EXPECT_EQ(d.isVisible(), way != Way::CloseDialog);
            EXPECT_TRUE(d.Action("check")->isEnabled());
            EXPECT_TRUE(d.Action("connect")->isEnabled());
            EXPECT_EQ(boxes.Boxes().size(), before) << "an abandoned test says nothing";
            EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
            EXPECT_GE(CommonUIConnectProgress::AttemptsUnderWay(), 1) << "the worker still waits for the host";
        }
        // The dialog is gone; the host stops and the worker's answer is dropped.
        EXPECT_TRUE(WaitUntil([] { return CommonUIConnectProgress::AttemptsUnderWay() == 0; }, 30000));
        EXPECT_TRUE(host.Stopped());
        QTest::qWait(50);
        EXPECT_EQ(boxes.Boxes().size(), before);
        EXPECT_EQ(Item("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT"), "15");
    }
    const auto all = lines.Lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "Connection attempt to Korvan Velm was cancelled."), 4);
}

// The collector dialog reading its list from a host that does not answer
// closes at once, by Escape or by its Close button; the program's wait for
// the abandoned reader ends with the attempt, and its answer shows nothing.
TEST_F(ConnectionDialogs, ACollectorDialogWaitingForAHostThatDoesNotAnswerCloses) {
    for (bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        SilentListener host(std::chrono::seconds(2));
        ASSERT_FALSE(host.port().empty());
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=" + host.port());
        Set("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "60");
        const std::size_t before = boxes.Boxes().size();
        QElapsedTimer waited;
        {
            CommonConfigCollector d(pw);
            d.show();
            QApplication::setActiveWindow(&d);
            ASSERT_TRUE(WaitUntil([&] { return host.Accepted() >= 1; }, 5000)) << "the reader reached the host";
            EXPECT_TRUE(d.Loading());
            waited.start();
            if (byEscape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.Action("Close")->trigger();
            EXPECT_FALSE(d.isVisible());
            EXPECT_LT(waited.elapsed(), 1000) << "the window does not wait for the host";
        }
        WaitForBackgroundWork();
        EXPECT_TRUE(host.Stopped()) << "the program waited for the abandoned reader";
        QApplication::processEvents();
        EXPECT_EQ(boxes.Boxes().size(), before) << "its answer reaches nothing";
    }
}
