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
#include "support/ProcessFixture.h"
#include "ui/GuiTestSupport.h"
#include "ui/ServiceViews.h"

namespace {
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

struct ServiceViews : ProcessFixture, ::testing::Test {
    ServiceViews() {
        Set("OPTIONS\\INSTANCE_SERVICE_NAME", "x27350");
        pw.programFolder = dir.path();
        pw.exeName = "x27350";
        pw.gMsgBoxHandler.Presenter(&boxes);
        fake->state.activeState = "active";
        fake->state.freezerState = "running";
    }
    std::shared_ptr<ZEPntSvcCM> Manager() { return std::make_shared<ZEPntSvcCM>(fake); }

    RecordingPresenter boxes;
    std::shared_ptr<FakeManager> fake = std::make_shared<FakeManager>();
};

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
    EXPECT_NE(dialog.StateLabel()->styleSheet().indexOf("#00c000"), -1);
    EXPECT_EQ(dialog.StatusBar1()->currentMessage(), "x27350");
    // The state changes; the next poll shows it.
    fake->state.activeState = "inactive";
    QSignalSpy shown(&dialog, &CommonNTControl::stateShown);
    dialog.RefreshStatus();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(dialog.StateLabel()->text(), "Stopped");
    EXPECT_NE(dialog.StateLabel()->styleSheet().indexOf("#ff0000"), -1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ServiceViews, ErrorTextsShowNotAvailableInRed) {
    QLabel label;
    ShowServiceState(&label, "ERROR: Unable to get status!");
    EXPECT_EQ(label.text(), "N/A");
    EXPECT_NE(label.styleSheet().indexOf("#ff0000"), -1);
}

TEST_F(ServiceViews, AnUnknownServiceGivesTheInitialisationMessage) {
    fake->state.unitFound = false;
    CommonNTControl dialog(pw, nullptr, Manager());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt,
              "Failed to Initialize Service Control for the following reason : \r\nService not found (x27350)");
    EXPECT_FALSE(dialog.StatusTimer()->isActive());
    dialog.Action("add")->trigger();  // passive
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(ServiceViews, StartAndStopReachTheUnitAndARefusalShowsTheSystemsReasonAndWhatToDo) {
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
        for (QObject* o : dialog.Action(c.button)->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o)) button = b;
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
    pw.gConfiguration.setItem("OPTIONS\\REFRESH_LOGSIZE", "4096");
    pw.gConfiguration.setItem("OPTIONS\\REFRESH_LOG_SECONDS", "1");
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n");
    WriteText(dir.file("x27350.log_handle"), dir.file("svc.log") + "\r\n");
    CommonNTActivity view(pw, nullptr, Manager());
    EXPECT_EQ(view.windowTitle(), "NT Service Activity View for 'x27350'");
    EXPECT_EQ(view.LogTimer()->interval(), 1000);
    EXPECT_EQ(view.LogBox()->toPlainText(), "\n10:00:01 : second\n10:00:00 : first\n");
    WriteText(dir.file("svc.log"), "10:00:00 : first\r\n10:00:01 : second\r\n10:00:02 : third\r\n");
    EXPECT_TRUE(WaitUntil([&] { return view.LogBox()->toPlainText().startsWith("\n10:00:02 : third"); }, 5000));
    EXPECT_TRUE(view.LogBox()->isReadOnly());
}

TEST_F(ServiceViews, ActivityViewWithoutAHandleFileStaysEmpty) {
    CommonNTActivity view(pw, nullptr, Manager());
    EXPECT_EQ(view.LogBox()->toPlainText(), "");
    EXPECT_TRUE(boxes.Boxes().empty());
}
}  // namespace
