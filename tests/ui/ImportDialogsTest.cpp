/*
 * Tests the windows an import raises while it runs on a worker thread: the connect-progress
 * window, and the date-range, variable-picker and login dialogs that GuiImportDialogs shows over
 * an owner window. The WindowsOfAnImport fixture sends message boxes to a RecordingPresenter and
 * keeps the owner on the screen. In AskFromWorker a worker thread asks the question while the test
 * thread runs the event loop. WhenModalAppears has to be set up before the question is asked, and
 * it then answers the dialog from that loop as an operator would. GatedConnection holds Open back
 * until the test has checked the progress window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "targetdb/CommonUISuperUserLogin.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"
#include "targetdb/VariablePickerList.h"
#include "ui/CommonPickVariable.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"
#include "ui/CommonUISuperUserLoginDialog.h"
#include "ui/GuiImportDialogs.h"
#include "ui/GuiTestSupport.h"
#include "ui/QtDateTime.h"

// The windows an import opens from its worker thread: the connect-progress
// window, and the date-range, picker and login dialogs asked through
// GuiImportDialogs.
namespace {

// Time parts left out are zero, so At(2024, 3, 1, 6) is 2024-03-01 06:00:00.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

// A connection whose Open waits until the test lets it go on, and says on
// which thread it ran.
class GatedConnection : public FakeDbConnection {
public:
    void Open() override {
        // Records the thread for the check that Open ran off the window's thread.
        openThread = std::this_thread::get_id();
        // Checks every 10 ms, at most 1000 times, so Open goes on by itself after about ten
        // seconds even if release is never set.
        for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FakeDbConnection::Open();
    }
    // Atomic, because the test's thread sets it while the thread running Open reads it.
    std::atomic<bool> release{false};
    std::thread::id openThread;
};

struct WindowsOfAnImport : TargetDbFixture, ::testing::Test {
    WindowsOfAnImport() {
        // Silent operation is turned off, so the boxes the code asks for are handed to the
        // recording presenter, which answers them instead of a person.
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        owner.show();
    }
    // Looks for an exact line in the activity log kept by the fixture.
    bool InActivity(const std::string& line) const {
        return std::find(activity.lines.begin(), activity.lines.end(), line) != activity.lines.end();
    }
    // Runs `ask` on a worker thread, as an import does, while the window's
    // thread keeps running its events; `ask` returns when answered.
    template <class F>
    auto AskFromWorker(F ask) -> decltype(ask()) {
        // Starts out value-initialised, so it is false or empty until the worker stores the answer
        // of ask.
        decltype(ask()) answer{};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            answer = ask();
            done = true;
        });
        // The test thread has to keep handling events, because the dialog is shown on the window's
        // thread; calling join first would leave the dialog unable to appear, and the worker would
        // wait for ever.
        const bool answered = WaitUntil([&] { return done.load(); }, 30000);
        // The worker is joined before answer is read, so the read never overlaps the worker's
        // write, and the references the worker captured to these locals stay valid.
        worker.join();
        EXPECT_TRUE(answered);
        return answer;
    }

    RecordingPresenter boxes;
    QWidget owner;
    // Members are built in the order they are declared, so owner already exists when it is passed
    // to the dialogs.
    GuiImportDialogs dialogs{pw, &owner};
};

TEST_F(WindowsOfAnImport, TheModalProgressWindowIsShownWhileAWorkerOpensTheConnection) {
    const struct {
        bool fails;
        const char* lastLine;
    } cases[] = {{true, "Failed to Connect to Korvan Velm."}, {false, "Connection to Korvan Velm was established."}};
    for (const auto& c : cases) {
        // Cleared for each case, because the check at the end compares the whole activity log with
        // exactly two lines.
        activity.lines.clear();
        CommonUIConnectProgress progress(pw, &owner);
        GatedConnection cnn;
        cnn.ConnectionString("Provider=PostgreSQL Unicode;Data Source=velm-host;Initial Catalog=ZEPROOT");
        // Makes Open fail with this code and text; the error then reads "-2147467259 - server
        // velm-host unreachable", code and text joined by " - ".
        if (c.fails) cnn.openError = ZepError(-2147467259, "server velm-host unreachable");
        bool seen = false;
        // With true, OpenConnection shows the progress window modally on this thread and opens the
        // connection on a worker, so this callback runs from inside that modal loop.
        WhenModalAppears([&](QWidget* modal) {
            seen = true;
            EXPECT_EQ(modal, &progress);
            EXPECT_TRUE(progress.isVisible());
            EXPECT_EQ(progress.Label()->text(), "Connecting to Korvan Velm...");
            EXPECT_TRUE(progress.Attempting());
            // Closing is refused while the attempt is under way; only setting release afterwards
            // lets Open, and with it the window, finish.
            progress.close();  // refused while connecting
            EXPECT_TRUE(progress.isVisible());
            cnn.release = true;
        });
        std::string error;
        // Returns only once the attempt has ended and the window is hidden again.
        const bool connected = OpenConnection(pw, cnn, error, true, &progress);
        EXPECT_TRUE(seen);
        EXPECT_NE(cnn.openThread, std::this_thread::get_id()) << "opened off the window's thread";
        EXPECT_FALSE(progress.isVisible());
        EXPECT_EQ(connected, !c.fails);
        // The window keeps the outcome and the error text, which must match what OpenConnection
        // returned.
        EXPECT_EQ(progress.AttemptConnect(), !c.fails);
        const std::string expected = c.fails ? "-2147467259 - server velm-host unreachable" : "";
        EXPECT_EQ(error, expected);
        EXPECT_EQ(progress.ResErrorMessage(), expected);
        EXPECT_EQ(activity.lines,
                  (std::vector<std::string>{"Connecting to Korvan Velm server 'velm-host' ...", c.lastLine}));
    }
}

// The form without waiting: a worker thread opens the connection itself and
// shows and hides the window through the window's thread.
TEST_F(WindowsOfAnImport, TheProgressWindowIsShownAndHiddenForAWorkerThread) {
    CommonUIConnectProgress progress(pw, &owner);
    GatedConnection cnn;
    cnn.ConnectionString("Data Source=velm-host");
    std::atomic<bool> done{false};
    bool connected = false;
    std::thread worker([&] {
        std::string error;
        connected = OpenConnection(pw, cnn, error, false, &progress);
        done = true;
    });
    // The gate keeps Open waiting until the window has been seen, so the window cannot come and go
    // between two checks.
    const bool shown = WaitUntil([&] { return progress.isVisible(); }, 10000);
    cnn.release = true;
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(connected);
    // The hiding is passed to the window's thread after the worker ends, so it is waited for, not
    // checked at once.
    EXPECT_TRUE(WaitUntil([&] { return !progress.isVisible(); }, 5000));
    EXPECT_TRUE(InActivity("Connection to Korvan Velm was established."));
}

TEST_F(WindowsOfAnImport, TheDateRangeIsAskedOnTheWindowsThreadOverTheWindow) {
    // The end of the range is taken from this clock: 14:37:20 comes back as 14:37, without the
    // seconds.
    clock.Set(At(2024, 3, 10, 14, 37, 20));
    WhenModalAppears([this](QWidget* modal) {
        auto* d = qobject_cast<CommonUIDatePicker*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parentWidget(), &owner);
        EXPECT_EQ(QThread::currentThread(), owner.thread());
        d->dtStart()->setDateTime(ToQDateTime(At(2024, 3, 1, 6)));
        // Triggering the "wizard" action accepts the dialog with the dates it shows.
        d->Action("wizard")->trigger();
    });
    const auto range = AskFromWorker([this] { return dialogs.AskDateRange(); });
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, std::make_pair(At(2024, 3, 1, 6), At(2024, 3, 10, 14, 37)));

    // Closing the dialog counts as cancelling, and the range comes back empty.
    WhenModalAppears([](QWidget* modal) { modal->close(); });
    const auto cancelled = AskFromWorker([this] { return dialogs.AskDateRange(); });
    EXPECT_FALSE(cancelled);
}

TEST_F(WindowsOfAnImport, TheUtcRangeComesBackInUtc) {
    UtcRangeQuestion q;
    q.collectTzId = 3;
    q.collectTzOff = 600;
    q.collectorZoneName = "AUS Eastern";
    q.interfaceZoneName = "AUS Eastern Standard Time";
    WhenModalAppears([](QWidget* modal) {
        auto* d = qobject_cast<CommonUIDatePickerUTC*>(modal);
        ASSERT_NE(d, nullptr);
        // The zone box starts on the collector's zone, whose label is built from
        // collectorZoneName.
        EXPECT_EQ(d->cboTimeZone()->currentText(), "Collector [AUS Eastern]");
        d->dtStart()->setDateTime(ToQDateTime(At(2024, 2, 1, 10)));
        d->dtEnd()->setDateTime(ToQDateTime(At(2024, 2, 2, 10)));
        d->Action("wizard")->trigger();
    });
    const auto range = AskFromWorker([&] { return dialogs.AskDateRangeUtc(q); });
    ASSERT_TRUE(range);
    // The times typed in the collector's zone come back in UTC: 2024-02-01 10:00 comes back as
    // 2024-02-01 00:00.
    EXPECT_EQ(*range, std::make_pair(At(2024, 2, 1), At(2024, 2, 2)));
}

TEST_F(WindowsOfAnImport, PickingVariablesAnswersWhetherImportWasPressed) {
    CommonVarGatherer empty(pw, [] { return std::make_unique<FakeDbConnection>(); });
    VariablePickerList list(pw, [] { return std::make_unique<FakeDbConnection>(); });
    // Fills the list from a gatherer with no variables; only which button closed the picker is
    // checked.
    list.PreLoadVariables(empty);
    for (const char* key : {"wizard", "cancel"}) {
        WhenModalAppears([key](QWidget* modal) {
            auto* d = qobject_cast<CommonPickVariable*>(modal);
            ASSERT_NE(d, nullptr);
            d->Action(key)->trigger();
        });
        const bool picked = AskFromWorker([&] { return dialogs.PickVariables(list); });
        EXPECT_EQ(picked, std::string(key) == "wizard") << key;
    }
}

// The login checks the typed credentials on the root connection it is
// given; a refusal keeps the window open.
TEST_F(WindowsOfAnImport, TheSuperUserLoginAnswersTheUserNameOnceAccepted) {
    FakeDbConnection rootCnn;
    rootCnn.open = true;
    // Returns a row only for "BOSS". The operator types "boss" and is accepted, so the login must
    // look the name up in upper case. It must also accept "pass9" against the password stored from
    // "Pass9".
    rootCnn.onQuery = [](const std::string&, const std::vector<DbValue>& params) {
        DbRows r;
        r.columns = {"username", "password", "usertype"};
        if (!params.empty() && params[0].text() == "BOSS")
            r.rows.push_back({LooseValue(std::string("BOSS")),
                              LooseValue(CommonUISuperUserLogin::EncodeVelmPassword("Pass9")),
                              LooseValue(std::string("Super"))});
        return r;
    };
    // The asker takes the root connection on each call and is used twice below.
    const auto asker = dialogs.SuperUserLoginAsker();
    int refusals = 0;
    WhenModalAppears([&](QWidget* modal) {
        auto* d = qobject_cast<CommonUISuperUserLoginDialog*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Find<QLineEdit>(*d, "password")->echoMode(), QLineEdit::Password);
        QTest::keyClicks(Find<QLineEdit>(*d, "username"), "boss");
        QTest::keyClicks(Find<QLineEdit>(*d, "password"), "wrong");
        QTest::mouseClick(Find<QPushButton>(*d, "btnOK"), Qt::LeftButton);
        // Counts the boxes after the wrong password: exactly one refusal is expected.
        refusals = static_cast<int>(boxes.Boxes().size());
        EXPECT_TRUE(d->isVisible());
        Find<QLineEdit>(*d, "password")->clear();
        QTest::keyClicks(Find<QLineEdit>(*d, "password"), "pass9");
        QTest::keyClick(Find<QLineEdit>(*d, "password"), Qt::Key_Return);  // Enter is OK
    });
    const auto user = AskFromWorker([&] { return asker(rootCnn); });
    EXPECT_EQ(refusals, 1);
    // The answer is the name as typed, "boss", not the stored "BOSS".
    EXPECT_EQ(user, std::optional<std::string>("boss"));

    WhenModalAppears([](QWidget* modal) { QTest::mouseClick(Find<QPushButton>(*modal, "btnCancel"), Qt::LeftButton); });
    const auto cancelled = AskFromWorker([&] { return asker(rootCnn); });
    EXPECT_FALSE(cancelled);
}

TEST_F(WindowsOfAnImport, NoWindowNoAnswers) {
    // The owner is deleted before any question is asked, so none of the dialogs has a window to
    // appear over.
    auto gone = std::make_unique<QWidget>();
    GuiImportDialogs orphan(pw, gone.get());
    gone.reset();
    FakeDbConnection rootCnn;
    // Each question comes back empty, and no dialog is answered, since none is shown.
    EXPECT_FALSE(orphan.AskDateRange());
    EXPECT_FALSE(orphan.AskDateRangeUtc({}));
    EXPECT_FALSE(orphan.AskSuperUserLogin(rootCnn));
}

}  // namespace
