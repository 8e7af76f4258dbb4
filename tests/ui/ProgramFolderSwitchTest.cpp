// The main window names its program folder and offers the installed
// collectors' folders in the File menu; opening one starts the program anew
// there (here: the request is recorded, or handed back by RunMainWindow).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <atomic>
#include <filesystem>

#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"
#include "ui/ActivityListModel.h"
#include "ui/CommonUI.h"
#include "ui/GuiTestSupport.h"
#include "ui/ImportController.h"
#include "ui/InteractiveProgram.h"

namespace fs = std::filesystem;

namespace {
// A collectors' root with the collectors plant1 (the window's folder) and
// plant2 (that has run, without a configuration saved yet), and a folder
// that is no collector.
struct FolderSwitch : ::testing::Test {
    FolderSwitch() {
        fs::create_directories(root.file("plant1"));
        fs::create_directories(root.file("plant2/log"));
        fs::create_directories(root.file("spare"));
    }
    ~FolderSwitch() override {
        if (ui) ui->Controller()->Wait();
    }
    void Start(const std::string& service = "x27350@plant1") {
        pw.gMsgBoxHandler.Presenter(&boxes);
        StartupContext ctx;
        ctx.programFolder = root.file("plant1");
        ctx.exeName = "x27350";
        ASSERT_TRUE(RunStartup(pw, ctx));
        pw.gConfiguration.setItem("OPTIONS\\INSTANCE_SERVICE_NAME", service);
        ui = std::make_unique<CommonUI>(pw);
        ui->SetCollectorsRoot(root.path());
        ui->SetFolderSwitch([this](const std::string& folder) { opened.push_back(folder); });
        ui->Load();
    }
    bool InActivity(const std::string& line) const {
        const auto lines = ui->Activity()->Lines().Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    QMenu* Collectors() const { return ui->Menu("mnuFileCollectors"); }
    // The entries of File > Open Collector, "[x] " before the checked one.
    std::vector<std::string> Entries() const {
        std::vector<std::string> texts;
        for (QAction* a : Collectors()->actions())
            texts.push_back((a->isChecked() ? "[x] " : "[ ] ") + a->text().toStdString());
        return texts;
    }
    // The window on screen, ready for the keyboard.
    void ShowWindow() {
        ui->show();
        ui->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ui.get()));
    }
    // True when `menu` pops up (in time).
    static bool PoppedUp(QMenu* menu) {
        return WaitUntil([&] { return QApplication::activePopupWidget() == menu && menu->isVisible(); }, 5000);
    }
    // Clicks an entry of a menu as the mouse does: onto it, then the button.
    static void Click(QWidget* menu, const QRect& entry) {
        QTest::mouseMove(menu, entry.center());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, entry.center());
    }
    void CloseMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            QApplication::processEvents();
        }
    }

    TempDir root;
    ProcessWide pw{SystemClock::instance()};
    RecordingPresenter boxes;
    std::unique_ptr<CommonUI> ui;
    std::vector<std::string> opened;
};

TEST_F(FolderSwitch, TheCaptionAndTheFirstActivityLineNameTheFolderAndItsService) {
    struct Case {
        std::string service;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"x27350@plant1", "Program folder: " + root.file("plant1") + " (service x27350@plant1)"},
        {" ", "Program folder: " + root.file("plant1") + " (no service named in OPTIONS\\INSTANCE_SERVICE_NAME)"},
    };
    for (const Case& c : cases) {
        ui.reset();
        Start(c.service);
        EXPECT_EQ(ui->windowTitle(), QString::fromStdString(root.file("plant1")) + " - " + InteractiveCaption());
        const auto lines = ui->Activity()->Lines().Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[1], "Configuration loaded from " + root.file("plant1/x27350.xml"));
    }
}

TEST_F(FolderSwitch, TheFileMenuListsTheCollectorsWithTheirUnitsTheWindowsOneChecked) {
    Start();
    EXPECT_TRUE(Collectors()->menuAction()->isVisible());
    EXPECT_TRUE(Collectors()->isEnabled());
    EXPECT_TRUE(ui->Action("mnuFileOpenFolder")->isVisible());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"[x] &1 " + root.file("plant1") + "  (x27350@plant1)",
                                                   "[ ] &2 " + root.file("plant2") + "  (x27350@plant2)"}));

    // A collector set up meanwhile shows the next time the File menu opens;
    // the root counts once it holds a configuration.
    WriteText(root.file("x27350.xml"), "<x/>");
    fs::create_directories(root.file("a&b/log"));
    ShowWindow();
    QTest::keyClick(ui.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(PoppedUp(ui->Menu("mnuFile")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"[ ] &1 " + root.path() + "  (x27350)",
                                                   "[ ] &2 " + root.file("a&&b") + "  (no service unit can have this name)",
                                                   "[x] &3 " + root.file("plant1") + "  (x27350@plant1)",
                                                   "[ ] &4 " + root.file("plant2") + "  (x27350@plant2)"}));
    CloseMenus();

    // With no other collector there is nowhere to go: the entry is there, greyed.
    fs::remove_all(root.file("plant2"));
    fs::remove_all(root.file("a&b"));
    fs::remove(root.file("x27350.xml"));
    ui->RefreshCollectorMenu();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"[x] &1 " + root.file("plant1") + "  (x27350@plant1)"}));
    EXPECT_FALSE(Collectors()->isEnabled());
    EXPECT_TRUE(opened.empty());
}

TEST_F(FolderSwitch, ACollectorIsOpenedByKeyboard) {
    Start();
    ShowWindow();
    QTest::keyClick(ui.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(PoppedUp(ui->Menu("mnuFile")));
    QTest::keyClick(ui->Menu("mnuFile"), Qt::Key_C);
    ASSERT_TRUE(PoppedUp(Collectors()));
    QTest::keyClick(Collectors(), Qt::Key_2);
    EXPECT_TRUE(WaitUntil([&] { return !opened.empty(); }, 5000));
    EXPECT_EQ(opened, std::vector<std::string>{root.file("plant2")});
    EXPECT_TRUE(InActivity("Opening the program folder " + root.file("plant2") + ": the program starts anew there."));
    // The window stays on its folder until the program starts anew.
    EXPECT_EQ(Entries()[0], "[x] &1 " + root.file("plant1") + "  (x27350@plant1)");
    EXPECT_EQ(Entries()[1], "[ ] &2 " + root.file("plant2") + "  (x27350@plant2)");
    CloseMenus();
}

TEST_F(FolderSwitch, ACollectorIsOpenedByMouse) {
    Start();
    ShowWindow();
    QMenuBar* bar = ui->menuBar();
    QMenu* file = ui->Menu("mnuFile");
    const auto openCollectors = [&] {
        Click(bar, bar->actionGeometry(file->menuAction()));
        if (!PoppedUp(file)) return false;
        Click(file, file->actionGeometry(Collectors()->menuAction()));
        return PoppedUp(Collectors());
    };
    // The window's own folder: nothing to do.
    ASSERT_TRUE(openCollectors());
    Click(Collectors(), Collectors()->actionGeometry(Collectors()->actions()[0]));
    QApplication::processEvents();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Collectors()->actions()[0]->isChecked());
    CloseMenus();

    ASSERT_TRUE(openCollectors());
    Click(Collectors(), Collectors()->actionGeometry(Collectors()->actions()[1]));
    EXPECT_TRUE(WaitUntil([&] { return !opened.empty(); }, 5000));
    EXPECT_EQ(opened, std::vector<std::string>{root.file("plant2")});
    CloseMenus();
}

TEST_F(FolderSwitch, AnyFolderCanBeChosenAndTheChoiceIsNormalised) {
    Start();
    TempDir other;
    std::vector<QString> offered;
    QString answer;
    ui->SetFolderChooser([&](const QString& from) {
        offered.push_back(from);
        return answer;
    });
    answer = "";  // cancelled
    ui->Action("mnuFileOpenFolder")->trigger();
    answer = QString::fromStdString(root.file("spare/../plant1/"));  // the window's own folder
    ui->Action("mnuFileOpenFolder")->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
    answer = QString::fromStdString(other.path() + "/");
    ui->Action("mnuFileOpenFolder")->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{other.path()});
    // The chooser starts from the window's folder.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].toStdString(), root.file("plant1"));
}

TEST_F(FolderSwitch, NoSwitchWhileACommandRunsNorToAFolderTheUserCannotWrite) {
    Start();
    // A command of the window holds this folder's configuration and run lock.
    std::atomic<bool> release{false};
    ASSERT_TRUE(ui->Controller()->Start("interactive import", false, [&](const std::function<bool()>&) {
        while (!release) QThread::msleep(10);
    }));
    ui->OpenProgramFolder(root.file("plant2"));
    bool chooserShown = false;
    ui->SetFolderChooser([&](const QString&) {
        chooserShown = true;
        return QStringLiteral("/tmp");
    });
    ui->Action("mnuFileOpenFolder")->trigger();
    EXPECT_FALSE(chooserShown);
    release = true;
    ui->Controller()->Wait();
    ASSERT_TRUE(WaitUntil([&] { return !ui->Controller()->Busy(); }, 5000));
    const std::string busy = "The window cannot open " + root.file("plant2") + " while the interactive import runs on " +
                             root.file("plant1") +
                             "; open it when that has ended. File > Stop Import ends the import after the current "
                             "time slot.";

    // Nobody may write into /proc, root included: the system's reason.
    ui->SetFolderChooser([](const QString&) { return QStringLiteral("/proc"); });
    ui->Action("mnuFileOpenFolder")->trigger();
    // The group's advice comes from the folder check (its texts are tested on their own).
    ui->SetFolderCheck([](const std::string& folder) {
        return "You cannot write into the program folder " + folder + " (Permission denied). sudo adduser alice x27350";
    });
    ui->OpenProgramFolder(root.file("plant2"));
    EXPECT_TRUE(opened.empty());

    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].prompt, busy);
    EXPECT_EQ(shown[0].title, "Open Program Folder");
    EXPECT_EQ(shown[0].style, MsgBox::Exclamation);
    // While a command runs the chooser is not even shown.
    EXPECT_EQ(shown[1].prompt, "The window cannot open another program folder while the interactive import runs on " +
                                   root.file("plant1") +
                                   "; open it when that has ended. File > Stop Import ends the import after the "
                                   "current time slot.");
    EXPECT_EQ(shown[2].prompt, "You cannot write into the program folder /proc (No such file or directory).\r\nThe "
                               "window stays on " +
                                   root.file("plant1") + ".");
    EXPECT_EQ(shown[3].prompt, "You cannot write into the program folder " + root.file("plant2") +
                                   " (Permission denied). sudo adduser alice x27350");
    EXPECT_EQ(Entries()[0], "[x] &1 " + root.file("plant1") + "  (x27350@plant1)");
}
}  // namespace

// The program's window: opening another folder closes it as Exit does and
// hands the folder back, for the program to start anew there.
TEST(MainWindowProgram, OpeningAnotherFolderClosesTheWindowAndHandsTheFolderBack) {
    TempDir home, other;
    ProcessWide pw{SystemClock::instance()};
    StartupContext ctx;
    ctx.programFolder = home.path();
    ctx.exeName = "x27350";
    bool chose = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<CommonUI*>(w);
            if (!window || !window->isVisible() || chose) continue;
            chose = true;
            window->SetFolderChooser([&](const QString&) { return QString::fromStdString(other.path()); });
            window->Action("mnuFileOpenFolder")->trigger();
        }
    });
    driver.start(50);
    // Should the window never show, the program still ends.
    QTimer::singleShot(60000, [] { QApplication::closeAllWindows(); });
    std::string reopen;
    const int status = RunMainWindow(pw, ctx, &reopen);
    EXPECT_TRUE(chose);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reopen, other.path());
    // The session log of the folder left says where the program went.
    bool logged = false;
    for (const auto& e : fs::directory_iterator(home.file("log"))) {
        for (const std::string& line : LogLines(e.path().string()))
            logged = logged || line == "Opening the program folder " + other.path() + ": the program starts anew there.";
    }
    EXPECT_TRUE(logged);
}
