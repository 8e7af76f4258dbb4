/*
 * Checks the service status dialog and the service activity view against FakeManager, which
 * reports a chosen unit state and records every start or stop request it receives. Each view is
 * built from the process settings (service name, refresh periods, log size), so a test sets those
 * first and then constructs the view. Message boxes go to a recording presenter and accumulate
 * across a test, so checks count them relative to an earlier size. The views refresh on timers and
 * signal stateShown when a state has been displayed, and the tests wait on that signal or poll
 * with WaitUntil.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "foundation/CollectorAccess.h"
#include "foundation/ZEPLoggerTXT.h"
#include "platform/FileSystem.h"
#include "support/ProcessFixture.h"
#include "ui/GuiTestSupport.h"
#include "ui/ServiceViews.h"

namespace {
// Query returns the same state for any unit name. Control logs "verb unit" and returns refusal;
// while refusal is left empty, start and stop show no box.
class FakeManager : public IServiceManager {
public:
    UnitState state;
    std::string refusal;
    std::vector<std::string> calls;
    UnitState Query(const std::string&) override { return state; }
    std::string Control(const std::string& verb, const std::string& unit) override {
        calls.push_back(verb + " " + unit);
        return refusal;
    }
};

// Names the service, the program folder and the executable so the views can derive unit and file
// names; the default active and running state reads as Running.
struct ServiceViews : ProcessFixture, ::testing::Test {
    ServiceViews() {
        Set("OPTIONS\\INSTANCE_SERVICE_NAME", "x27350");
        pw.programFolder = dir.path();
        pw.exeName = "x27350";
        pw.gMsgBoxHandler.Presenter(&boxes);
        fake->state.activeState = "active";
        fake->state.freezerState = "running";
    }
    // Each call wraps the same fake, so a change made through fake after construction reaches
    // dialogs that are already built.
    std::shared_ptr<ZEPntSvcCM> Manager() { return std::make_shared<ZEPntSvcCM>(fake); }

    RecordingPresenter boxes;
    std::shared_ptr<FakeManager> fake = std::make_shared<FakeManager>();
};

// The period is read when the dialog is built: "7" gives 7000 ms, "0" gives 1000 ms, and "500" as
// well as the non-numeric "abc" give 99000 ms.
TEST_F(ServiceViews, StatusDialogShowsTheStateInItsColourAndPollsAtTheConfiguredPeriod) {
    struct Case {
        const char* seconds;
        int period;
    } periods[] = {{"0", 1000}, {"500", 99000}, {"abc", 99000}, {"7", 7000}};
    for (const auto& c : periods) {
        pw.gConfiguration.setItem("OPTIONS\\REFRESH_STATUS_SECONDS", c.seconds);
        CommonNTControl dialog(pw, nullptr, Manager());
        EXPECT_EQ(dialog.StatusTimer()->interval(), c.period) << c.seconds;
        EXPECT_TRUE(dialog.StatusTimer()->isActive());
    }
    CommonNTControl dialog(pw, nullptr, Manager());
    EXPECT_EQ(dialog.StateLabel()->text(), "Running");
    // Running is shown in green, #00c000; the inactive state later comes out as Stopped in red,
    // #ff0000.
    EXPECT_NE(dialog.StateLabel()->styleSheet().indexOf("#00c000"), -1);
    EXPECT_EQ(dialog.StatusBar1()->currentMessage(), "x27350");
    // The state changes; the next poll shows it.
    fake->state.activeState = "inactive";
    // The spy is attached before RefreshStatus so the stateShown signal is caught; the wait allows
    // up to 5 seconds for it.
    QSignalSpy shown(&dialog, &CommonNTControl::stateShown);
    dialog.RefreshStatus();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(dialog.StateLabel()->text(), "Stopped");
    EXPECT_NE(dialog.StateLabel()->styleSheet().indexOf("#ff0000"), -1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ServiceViews, ErrorTextsShowNotAvailableInRed) {
    QLabel label;
    // A query error text is not displayed as it stands; the label shows N/A in red.
    ShowServiceState(&label, "ERROR: Unable to get status!");
    EXPECT_EQ(label.text(), "N/A");
    EXPECT_NE(label.styleSheet().indexOf("#ff0000"), -1);
}

// Without the service manager, or without the unit, the state is not known:
// it is never shown as one (nor in a state's colour), the reason is on the
// dialog, and Start and Stop are off, by mouse and by keyboard.
TEST_F(ServiceViews, AServiceWhoseStateCannotBeReadIsShownUnknownWithTheReasonAndNoControls) {
    struct Case {
        bool reachable;
        bool found;
        const char* reason;
    } cases[] = {{false, true, "Unable to connect to service manager"}, {true, false, "Service not found (x27350)"}};
    // The first case cannot reach the manager and the second reaches it but finds no unit; either
    // way the dialog reports the reason in one box while it is built.
    for (const Case& c : cases) {
        fake->state.managerReachable = c.reachable;
        fake->state.unitFound = c.found;
        // Boxes build up across iterations, so the count is taken before each dialog is
        // constructed.
        const std::size_t before = boxes.Boxes().size();
        CommonNTControl dialog(pw, nullptr, Manager());
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.reason;
        EXPECT_EQ(boxes.Boxes().back().prompt,
                  std::string("Failed to Initialize Service Control for the following reason : \r\n") + c.reason);
        EXPECT_EQ(dialog.StateLabel()->text(), "Unknown");
        // Unknown must carry neither the red nor the green of a real state.
        EXPECT_EQ(dialog.StateLabel()->styleSheet().indexOf("#ff0000"), -1);
        EXPECT_EQ(dialog.StateLabel()->styleSheet().indexOf("#00c000"), -1);
        EXPECT_TRUE(dialog.ReasonLabel()->text().contains(QString::fromLatin1(c.reason))) << c.reason;
        EXPECT_TRUE(dialog.ReasonLabel()->text().contains("Start and Stop are not available"));
        EXPECT_FALSE(dialog.ReasonLabel()->isHidden());
        EXPECT_FALSE(dialog.StatusTimer()->isActive());
        EXPECT_FALSE(dialog.Action("add")->isEnabled());
        EXPECT_FALSE(dialog.Action("stop")->isEnabled());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Triggering the action and pressing Space and Return on the shown dialog must still send
        // nothing to the manager.
        dialog.Action("add")->trigger();
        QTest::keyClick(&dialog, Qt::Key_Space);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(fake->calls.empty());
    }
}

// A state that can be read gives the controls back; one that stops being
// readable takes them away again.
TEST_F(ServiceViews, StartAndStopFollowWhetherTheStateIsKnown) {
    // Built with the default readable state, so the controls start enabled and the reason label
    // hidden.
    CommonNTControl dialog(pw, nullptr, Manager());
    EXPECT_TRUE(dialog.Action("add")->isEnabled());
    EXPECT_TRUE(dialog.ReasonLabel()->isHidden());
    QSignalSpy shown(&dialog, &CommonNTControl::stateShown);
    struct Case {
        bool queryFailed;
        const char* active;
        const char* label;
        bool controls;
    } cases[] = {
        {true, "active", "N/A", false}, {false, "inactive", "Stopped", true}, {false, "bogus", "Unknown", false}};
    // Each case waits for a new stateShown emission on the shared spy. A failed query gives N/A
    // and an unknown active value gives Unknown, both with the controls off; inactive reads as
    // Stopped with them on.
    for (const Case& c : cases) {
        fake->state.queryFailed = c.queryFailed;
        fake->state.activeState = c.active;
        dialog.RefreshStatus();
        ASSERT_TRUE(shown.wait(5000));
        EXPECT_EQ(dialog.StateLabel()->text(), c.label);
        EXPECT_EQ(dialog.Action("add")->isEnabled(), c.controls) << c.label;
        EXPECT_EQ(dialog.Action("stop")->isEnabled(), c.controls) << c.label;
        EXPECT_EQ(dialog.ReasonLabel()->isHidden(), c.controls) << c.label;
    }
}

// The dialog's note says in this system's terms who may control the service.
TEST_F(ServiceViews, TheNoteNamesTheGroupAndHowToJoinIt) {
    using CollectorAccess::Membership;
    struct Case {
        Membership m;
        const char* says;
    } cases[] = {{Membership::None, "To join the group: sudo adduser alice x27350, then log out and in again."},
                 {Membership::NotActive, "this session began before you joined it: log out and in again."},
                 {Membership::Active, "You are a member of the group."}};
    for (const Case& c : cases) {
        const std::string note = CollectorAccess::ControlNote("alice", c.m);
        // rfind with position 0 can only match at the start, so this checks that every note begins
        // with the group header.
        EXPECT_EQ(note.rfind("Members of the group x27350 may start, stop and restart the collector's services (the "
                             "package installs a polkit rule for that).\r\n",
                             0),
                  0u);
        EXPECT_NE(note.find(c.says), std::string::npos) << note;
        EXPECT_EQ(note.find("Windows"), std::string::npos);
    }
    // The dialog's note must equal the one built for the current login and membership, with the
    // carriage returns taken out.
    CommonNTControl dialog(pw, nullptr, Manager());
    const auto* shown = dialog.findChild<QLabel*>("lblNote");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(),
              QString::fromStdString(CollectorAccess::ControlNote(CollectorAccess::LoginNameForCommand(),
                                                                  CollectorAccess::CurrentMembership()))
                  .remove(QLatin1Char('\r'))
                  .toStdString());
}

TEST_F(ServiceViews, StartAndStopReachTheUnitAndARefusalShowsTheSystemsReasonAndWhatToDo) {
    // With an instance service name, requests go to that name plus ".service", in the order the
    // buttons are pressed.
    Set("OPTIONS\\INSTANCE_SERVICE_NAME", "x27350@plant2");
    CommonNTControl dialog(pw, nullptr, Manager());
    dialog.Action("add")->trigger();
    dialog.Action("stop")->trigger();
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"start x27350@plant2.service", "stop x27350@plant2.service"}));
    EXPECT_TRUE(boxes.Boxes().empty());

    // The advice for this user (its texts for each standing in the group are tested on their own).
    const auto advice = [](const std::string& refusal, const std::string& verb) {
        return CollectorAccess::ControlRefusalAdvice(refusal, verb, "x27350@plant2.service",
                                                     CollectorAccess::LoginNameForCommand(),
                                                     CollectorAccess::CurrentMembership());
    };
    struct Case {
        const char* button;
        std::string refusal;
        std::string prompt;
    };
    const std::string denied = "Failed to start x27350@plant2.service: Access denied";
    const std::string interactive =
        "Failed to stop x27350@plant2.service: Interactive authentication required.\nSee system logs and 'systemctl "
        "status x27350@plant2.service' for details.";
    const std::string missing = "Failed to start x27350@plant2.service: Unit x27350@plant2.service not found.";
    // The access-denied and interactive-authentication refusals get advice after a blank line; the
    // unit-not-found refusal is shown alone.
    const std::vector<Case> cases = {
        {"ADD", denied, "The service could not be started:\r\n" + denied + "\r\n\r\n" + advice(denied, "start")},
        {"stop", interactive,
         "The service could not be stopped:\r\n" + interactive + "\r\n\r\n" + advice(interactive, "stop")},
        {"add", missing, "The service could not be started:\r\n" + missing},
    };
    for (const Case& c : cases) {
        fake->refusal = c.refusal;
        const std::size_t before = boxes.Boxes().size();
        // The first by mouse, on the toolbar's button.
        QToolButton* button = nullptr;
        // Finds the toolbar button that shows this action among its associated objects.
        for (QObject* o : dialog.Action(c.button)->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o)) button = b;
        // Only the first case, when no box has been recorded yet, clicks the button with the
        // mouse; the others trigger the action directly.
        if (before == 0) {
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            dialog.Action(c.button)->trigger();
        }
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.refusal;
        EXPECT_EQ(boxes.Boxes().back().prompt, c.prompt);
        EXPECT_EQ(boxes.Boxes().back().style, MsgBox::Exclamation);
    }
    // A permission refusal names the group.
    EXPECT_NE(boxes.Boxes()[0].prompt.find("Members of the group x27350 may start, stop and restart"),
              std::string::npos);
}

// The activity view shows the newest lines of the service's log on top, and
// follows the log as it grows.
TEST_F(ServiceViews, ActivityViewTailsTheGrowingLogNewestFirst) {
    // A one-second refresh setting becomes a 1000 ms timer.
    pw.gConfiguration.setItem("OPTIONS\\REFRESH_LOGSIZE", "4096");
    pw.gConfiguration.setItem("OPTIONS\\REFRESH_LOG_SECONDS", "1");
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n");
    // The handle file holds the path of the log to show, followed by CRLF.
    WriteText(dir.file("x27350.log_handle"), dir.file("svc.log") + "\r\n");
    CommonNTActivity view(pw, nullptr, Manager());
    EXPECT_EQ(view.windowTitle(), "NT Service Activity View for 'x27350'");
    EXPECT_EQ(view.LogTimer()->interval(), 1000);
    // Lines come newest first, with CRLF turned into LF and a leading newline.
    EXPECT_EQ(view.LogBox()->toPlainText(), "\n10:00:01 : second\n10:00:00 : first\n");
    // Rewriting the log with a third line must show on top by a later poll, within 5 seconds.
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n10:00:02 : third\r\n");
    EXPECT_TRUE(WaitUntil([&] { return view.LogBox()->toPlainText().startsWith("\n10:00:02 : third"); }, 5000));
    EXPECT_TRUE(view.LogBox()->isReadOnly());
}

// With no handle file the view has no log to read, stays empty and shows no box.
TEST_F(ServiceViews, ActivityViewWithoutAHandleFileStaysEmpty) {
    CommonNTActivity view(pw, nullptr, Manager());
    EXPECT_EQ(view.LogBox()->toPlainText(), "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The service's log as the service writes it (a session log that names
// itself in the handle file), on a machine whose service manager cannot be
// reached: the view shows it all the same, and its status bar says so.
TEST_F(ServiceViews, ActivityViewShowsTheServicesLogWhenTheServiceManagerCannotBeReached) {
    fake->state.managerReachable = false;
    // Sets up a session log the way the service writes one: a log folder, a postfix and a handle
    // file into which the logger writes its own file name.
    ZEPLoggerTXT service(clock);
    service.LogPath(dir.file("svclog"));
    service.Enabled(true);
    service.Verbosity(0);
    service.HandleFilePath(dir.file("x27350.log_handle"));
    service.Postfix("_ntservice");
    service.LogHandleAssertion(true);
    // Eighty lines and a final one make the file larger than the 4096 set as REFRESH_LOGSIZE; the
    // size check confirms it lies between 4096 and 6000.
    for (int i = 0; i < 80; ++i)
        service.WriteLog("Wrote 03/01/2024 10:00  WTP1:" + std::to_string(i) + "\tFlow\t1.5 m3", 0);
    service.WriteLog("the newest line", 0);
    service.closeLog();
    const auto size = FileSystem::FileSize(service.CurrentFile());
    ASSERT_TRUE(size && *size > 4096 && *size < 6000) << (size ? *size : 0);
    pw.gConfiguration.setItem("OPTIONS\\REFRESH_LOGSIZE", "4096");

    CommonNTActivity view(pw, nullptr, Manager());
    // The unreachable manager yields exactly one box, yet the log is still shown and its timer
    // runs.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].prompt.find("Unable to connect to service manager"), std::string::npos);
    const QString shown = view.LogBox()->toPlainText();
    // Skipping the leading newline, the first line must end with the newest text, whatever the
    // logger writes before it.
    EXPECT_TRUE(shown.startsWith("\n") && shown.mid(1).section(QLatin1Char('\n'), 0, 0).endsWith("the newest line"))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(":79\tFlow"));
    EXPECT_TRUE(view.LogTimer()->isActive());
    EXPECT_EQ(view.StatusBar1()->currentMessage(), "x27350");
    const auto* state = view.findChild<QLabel*>("lblStateShown");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), "Unknown (Unable to connect to service manager)");
}

// View Full Log hands the file to the desktop; when nothing takes it, a box
// names the file and how else to read it.
TEST_F(ServiceViews, ViewFullLogOpensTheFileOrSaysWhyNot) {
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n");
    WriteText(dir.file("x27350.log_handle"), dir.file("svc.log") + "\r\n");
    CommonNTActivity view(pw, nullptr, Manager());
    std::vector<QString> opened;
    bool opens = true;
    // The opener records each path and reports success through opens, so the test decides whether
    // the desktop took the file.
    view.SetFileOpener([&](const QString& path) {
        opened.push_back(path);
        return opens;
    });
    view.Action("order")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), dir.file("svc.log"));
    EXPECT_TRUE(boxes.Boxes().empty());

    // When the opener fails, the box names the file, the command-line status command for this
    // folder and a text editor as the other ways to read it.
    opens = false;
    view.Action("order")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string said = boxes.Boxes()[0].prompt;
    EXPECT_NE(said.find(dir.file("svc.log")), std::string::npos) << said;
    EXPECT_NE(said.find("could not be opened"), std::string::npos) << said;
    EXPECT_NE(said.find("x27350-cli --home " + dir.path() + " status"), std::string::npos) << said;
    EXPECT_NE(said.find("text editor"), std::string::npos) << said;

    // No file to open: nothing is handed on, and the box says why.
    FileSystem::RemoveFile(dir.file("svc.log"));
    view.Action("order")->trigger();
    FileSystem::RemoveFile(dir.file("x27350.log_handle"));
    view.Action("order")->trigger();
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_NE(boxes.Boxes()[1].prompt.find("does not exist"), std::string::npos);
    EXPECT_NE(boxes.Boxes()[2].prompt.find("x27350.log_handle is missing or empty"), std::string::npos);
}
}  // namespace
