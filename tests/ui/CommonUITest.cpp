/*
 * Drives the program's main window over a demo program folder, started as the program starts it.
 * The MainWindow fixture applies any settings through the demo folder's command line, runs
 * RunStartup, then builds and loads a CommonUI; tests then read its menus, toolbar, activity list,
 * status bar and outcome text. Imports run on a worker thread, and each test waits for the
 * window's commandFinished signal before it checks anything. Modal windows the import opens are
 * answered by callbacks given to WhenModalAppears. Free-standing tests check the message box text
 * and the activity list model's tab expansion and size limit.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <filesystem>
#include <map>

#include "app/DemoHome.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/RunRecord.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "source/CustomSource.h"
#include "support/TestSupport.h"
#include "ui/ActivityListModel.h"
#include "ui/CommonHelpAbout.h"
#include "ui/CommonUI.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/GuiTestSupport.h"
#include "ui/HelpViewer.h"
#include "ui/ImportController.h"
#include "ui/QtMessageBoxPresenter.h"

namespace {
// The main window over a program folder laid out like the demo's, started as
// the program starts it.
struct MainWindow : ::testing::Test {
    // Settings go through the demo folder's configure step first and must exit with 0, so start-up
    // then reads them.
    void Start(const std::vector<std::string>& settings = {}) {
        if (!settings.empty()) {
            ASSERT_EQ(home.Config(settings).exitCode, 0);
        }
        // The source of each run is a CustomSource over the same ProcessWide.
        pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
        pw.gMsgBoxHandler.Presenter(&boxes);
        StartupContext ctx;
        ctx.programFolder = home.dir.path();
        ctx.exeName = "x27350";
        // Start-up has to succeed before the window is built; Load then fills it from the loaded
        // configuration.
        ASSERT_TRUE(RunStartup(pw, ctx));
        ui = std::make_unique<CommonUI>(pw);
        ui->Load();
    }
    std::vector<std::string> ActivityLines() const { return ui->Activity()->Lines().Lines(); }
    // Only a whole line counts; part of a line does not match.
    bool InActivity(const std::string& line) const {
        const auto lines = ActivityLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Joins the lines of every file in the log folder, so a test can look for a line without
    // knowing which file has it.
    std::vector<std::string> SessionLog() const {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(home.dir.file("log"))) {
            const auto lines = LogLines(e.path().string());
            all.insert(all.end(), lines.begin(), lines.end());
        }
        return all;
    }
    // Runs a command and waits for the worker thread to end it.
    void RunToEnd(const QString& action) {
        // The spy exists before the trigger, so a command that ends at once is still seen.
        QSignalSpy done(ui.get(), &CommonUI::commandFinished);
        ui->Action(action)->trigger();
        ASSERT_TRUE(done.wait(120000)) << action.toStdString();
        // Lets queued slots that follow commandFinished run before the test checks the window.
        QApplication::processEvents();
    }

    DemoHome home;
    // A real clock, as the imports and their run records use the actual time.
    ProcessWide pw{SystemClock::instance()};
    RecordingPresenter boxes;
    // Declared last, so the window is destroyed before the presenter and pw it uses.
    std::unique_ptr<CommonUI> ui;
};

TEST_F(MainWindow, MenusHoldTheirItemsInOrderWithTheirCaptions) {
    Start();
    struct Expected {
        const char* menu;
        const char* caption;
        // A separator is given as "-" so the order of the groups is checked as well.
        std::vector<QString> items;  // captions, "-" for a separator
    };
    const std::vector<Expected> menus = {
        {"mnuFile",
         "&File",
         {"Import &All", "Import For Selected &Variables", "-", "&Stop Import", "-", "Open &Collector",
          "Open Program &Folder...", "-", "E&xit"}},
        {"mnuSettings",
         "&Configuration",
         {"&Connection to Korvan Velm", "Co&llector Configuration", "&Source Configuration",
          "Automated &Import Configuration", "&Advanced Configuration", "-", "Sa&ve All Configuration"}},
        {"mnuNTmain", "&Automated Import", {"&Activity Log View", "&Status And Control", "&Last Run Dates"}},
        {"mnuTest",
         "&Test",
         {"&Source Read Test", "-", "Test &Connection to Korvan Velm", "Test Import &All",
          "Test Import For Selected &Variables"}},
        {"mnuUtilities", "&Utilities", {"&Upload definition file to Korvan Velm"}},
        {"mnuHelp", "&Help", {"&Contents", "Cha&pters", "-", "&About"}},
        {"mnuChapters",
         "Cha&pters",
         {"&Step-by-step Configuration Instructions", "&Introduction", "&How To's", "&Main Menu", "&Release Notes",
          "In&terface Specific Topics"}},
        {"mnuHelpRN", "&Release Notes", {"&Interface", "&Type", "&Platform"}},
    };
    for (const auto& m : menus) {
        QMenu* menu = ui->Menu(m.menu);
        ASSERT_NE(menu, nullptr) << m.menu;
        EXPECT_EQ(menu->title(), QString::fromLatin1(m.caption));
        std::vector<QString> items;
        for (QAction* a : menu->actions()) items.push_back(a->isSeparator() ? QString("-") : a->text());
        EXPECT_EQ(items, m.items) << m.menu;
    }
    struct Button {
        const char* key;
        const char* caption;
        const char* tip;
    };
    const std::vector<Button> buttons = {
        {"wizard", "Import All", "Imports Data For a Specified Date Range"},
        {"selectvar", "Import For Vars", "Imports Data For a Set of Variables"},
        {"stop", "Stop", "Stops the running import after the current time slot"},
        {"setup", "Activity Log View", "Activity Log View"},
        {"help", "Help", "Displays Interface Documentation and Help"},
        {"kvelm", "About ...", "Displays Information about this interface version"},
        {"exit", "Exit", "Exit"},
    };
    const QList<QAction*> bar = ui->ToolBar()->actions();
    // The toolbar must hold exactly these buttons, in this order.
    ASSERT_EQ(bar.size(), static_cast<int>(buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(bar[static_cast<int>(i)]->objectName(), buttons[i].key);
        EXPECT_EQ(bar[static_cast<int>(i)]->text(), buttons[i].caption);
        EXPECT_EQ(bar[static_cast<int>(i)]->toolTip(), buttons[i].tip);
    }
    // The caption names the program folder first.
    EXPECT_EQ(ui->windowTitle(), QString::fromStdString(home.dir.path()) + " - " + InteractiveCaption());
    EXPECT_EQ(InteractiveCaption(),
              "X27350 Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV v8.0.3 - Interactive Mode");
    // Without a way to start anew on another folder, the window offers none.
    EXPECT_FALSE(ui->Menu("mnuFileCollectors")->menuAction()->isVisible());
    EXPECT_FALSE(ui->Action("mnuFileOpenFolder")->isVisible());
}

TEST_F(MainWindow, CsvInputDisablesTheCommandsThatNeedTheDatabase) {
    Start();  // the demo's settings: CSV input on
    // Commands that need the database connection, which CSV input turns off.
    const QStringList database = {"selectvar",    "mnuFileImportVariables", "mnuKorvanSettings",
                                  "mnuCollector", "mnuTestKorvanVelmCnn",   "mnuTestSelectedVars",
                                  "mnuUploadDef"};
    const QStringList others = {"wizard",        "mnuFileImportAll", "mnuNtConfig", "mnuSourceSettings",
                                "mnuSaveConfig", "mnuTestImportAll"};
    for (const QString& name : database) EXPECT_FALSE(ui->Action(name)->isEnabled()) << name.toStdString();
    for (const QString& name : others) EXPECT_TRUE(ui->Action(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(ui->Menu("mnuNTmain")->isEnabled());

    // The enabled states follow the flag only once UpdateCsvInputCommands is called.
    pw.gCsvInput = false;
    ui->UpdateCsvInputCommands();
    for (const QString& name : database) EXPECT_TRUE(ui->Action(name)->isEnabled()) << name.toStdString();
}

TEST_F(MainWindow, TheDesignationWarningGoesToTheListButNotToTheSessionLog) {
    // A designation of 0 with CSV input off brings the warning and its advice line.
    Start({"KORVANVELM\\Y5_SERVER_INTERFACE_ID=0", "CSV\\CSV_INPUT=NO"});
    const std::string warning =
        "WARNING : No designation has been made for this collector instance. Use 'Configuration\\Collector "
        "Configuration' to set it.";
    const std::string advice = "Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help";
    const auto lines = ActivityLines();
    ASSERT_EQ(lines.size(), 4u);
    // The first line names the folder and the service the window configures;
    // the session log's header names the folder already.
    EXPECT_EQ(lines[0], "Program folder: " + home.dir.path() + " (service Korvan_Velm_X27350_Interface)");
    EXPECT_EQ(lines[1], "Configuration loaded from " + home.dir.file("x27350.xml"));
    EXPECT_EQ(lines[2], warning);
    EXPECT_EQ(lines[3], advice);
    // Of the four lines only the configuration line goes to the session log; the folder line and
    // the two warning lines are in the list alone.
    const auto log = SessionLog();
    EXPECT_EQ(std::find(log.begin(), log.end(), lines[0]), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), lines[1]), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), warning), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), advice), log.end());
    // The selected line's text is in the status bar.
    EXPECT_EQ(ui->StatusText().toStdString(), advice);
    ui->ActivityView()->setCurrentIndex(ui->Activity()->index(0));
    EXPECT_EQ(ui->StatusText().toStdString(), lines[0]);
}

// With CSV input on, Collector Configuration is disabled: the warning points
// at what the operator can use, and that is enabled.
TEST_F(MainWindow, TheDesignationWarningInCsvModePointsWhereTheOperatorCanAct) {
    // The demo's settings keep CSV input on, so the longer form of the warning is shown.
    Start({"KORVANVELM\\Y5_SERVER_INTERFACE_ID=0"});  // the demo's CSV input
    ASSERT_TRUE(pw.gCsvInput);
    const auto lines = ActivityLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "WARNING : No designation has been made for this collector instance. CSV input is on, so imports from "
              "the CSV variable list do not need one; imports from Korvan Velm do. To set it, clear 'Input Variables "
              "from CSV (Bypass Velm)' in 'Configuration\\Advanced Configuration' (tab Output to CSV, Input CSV File) "
              "and apply, then use 'Configuration\\Collector Configuration'; or run x27350-cli config "
              "'KORVANVELM\\Y5_SERVER_INTERFACE_ID=ID'.");
    EXPECT_FALSE(ui->Action("mnuCollector")->isEnabled());
    EXPECT_TRUE(ui->Action("mnuKorvanOptions")->isEnabled());
    // Once CSV input is off, the item the warning names next is there.
    pw.gCsvInput = false;
    ui->UpdateCsvInputCommands();
    EXPECT_TRUE(ui->Action("mnuCollector")->isEnabled());
}

// A box shows each line break of its prompt, the CR LF ones and the lone CRs.
TEST(MessageBoxText, EveryLineBreakOfAPromptIsShown) {
    struct Case {
        const char* prompt;
        const char* shown;
    } cases[] = {
        {"Days cannot be less than 7.\r\rSetting value to 7 days",
         "Days cannot be less than 7.\n\nSetting value to 7 days"},
        {"first\r\nsecond", "first\nsecond"},
        {"a\r\n\r\nb\rc\nd", "a\n\nb\nc\nd"},
    };
    // CR LF becomes one line break and so does a lone CR: "a\r\n\r\nb\rc\nd" becomes
    // "a\n\nb\nc\nd".
    for (const Case& c : cases) EXPECT_EQ(QtMessageBoxPresenter::PromptText(c.prompt).toStdString(), c.shown);
}

TEST_F(MainWindow, NoWarningWhenTheCollectorIsDesignated) {
    Start({"KORVANVELM\\Y5_SERVER_INTERFACE_ID=7"});
    // With a designation there is no warning or advice, only the folder line and the configuration
    // line.
    EXPECT_EQ(ActivityLines().size(), 2u);
}

TEST_F(MainWindow, SaveAllConfigurationWithoutAChangeCannotSave) {
    Start();
    // Start-up writes its repaired log settings back, which counts as a change.
    ui->Action("mnuSaveConfig")->trigger();
    // Nothing changed since the first save, so this one is refused with "Unable to save
    // configuration".
    ui->Action("mnuSaveConfig")->trigger();
    pw.gConfiguration.setItem("OPTIONS\\LOG_VERBOSITY", "2");
    ui->Action("mnuSaveConfig")->trigger();
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].prompt, "Saved successfully");
    EXPECT_EQ(shown[0].style, MsgBox::Information);
    EXPECT_EQ(shown[1].prompt, "Unable to save configuration");
    EXPECT_EQ(shown[1].style, MsgBox::Exclamation);
    EXPECT_EQ(shown[2].prompt, "Saved successfully");
    // The saved file has the value set just before the third save.
    EXPECT_NE(ReadText(home.dir.file("x27350.xml")).find("<LOG_VERBOSITY>2</LOG_VERBOSITY>"), std::string::npos);
}

// The toolbar's Import All imports from the CSV variable list when CSV input
// is on, the File menu's from the database; both on the worker thread.
TEST_F(MainWindow, ToolbarImportTakesTheCsvListWhileTheMenuTakesTheDatabase) {
    // Fixed dates with the date dialog hidden, so the import runs without asking.
    Start({"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI=TRUE", "OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE=03-04-2024 00:00:00",
           "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE=03-05-2024 00:00:00"});
    RunToEnd("wizard");
    EXPECT_TRUE(InActivity("Reading variables to process from csv file."));
    EXPECT_TRUE(InActivity("Import was successful."));
    EXPECT_EQ(ui->OutcomeText(), "Import complete");
    // The window's runs are recorded as the window's.
    const RunRecordRead first = ReadRunRecord(home.dir.path());
    ASSERT_TRUE(first.record) << first.problem;
    EXPECT_EQ(first.record->mode, RunMode::Window);
    EXPECT_EQ(first.record->outcome, RunOutcome::Complete);

    // Emptied so the checks below see only the second run's lines.
    ui->ClearActivityLog();
    RunToEnd("mnuFileImportAll");
    EXPECT_FALSE(InActivity("Reading variables to process from csv file."));
    EXPECT_TRUE(InActivity("Failed to Connect to Korvan Velm."));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().title, "Failed to connect to Korvan Velm");
    const RunRecordRead failed = ReadRunRecord(home.dir.path());
    ASSERT_TRUE(failed.record) << failed.problem;
    EXPECT_EQ(failed.record->outcome, RunOutcome::Failed);
    // The failed run keeps the end of the first, complete run as the last complete end.
    EXPECT_EQ(failed.record->lastCompleteEnd, first.record->end);
}

// The window's import of the bundled sample, with its range chosen in the
// date dialog, writes what the batch front end writes.
TEST_F(MainWindow, ImportFromTheWindowWritesWhatTheBatchImportWrites) {
    // A second demo folder, imported through the command line first, gives the output to compare
    // against.
    DemoHome batch;
    ASSERT_EQ(batch.Cli(DemoHome::ImportArgs()).exitCode, 0);
    Start();
    bool asked = false;
    // Picks 03/04 to 03/07 in UTC and starts the import from the dialog's own button.
    WhenModalAppears([&](QWidget* modal) {
        auto* dates = qobject_cast<CommonUIDatePicker*>(modal);
        ASSERT_NE(dates, nullptr);
        asked = true;
        dates->dtStart()->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC));
        dates->dtEnd()->setDateTime(QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC));
        dates->Action("wizard")->trigger();
    });
    RunToEnd("wizard");
    EXPECT_TRUE(asked);
    EXPECT_TRUE(InActivity("Waiting for user to select import date range ..."));
    EXPECT_TRUE(InActivity("Date Range selected : from 03/04/2024 00:00:00 to 03/07/2024 00:00:00"));
    ASSERT_EQ(home.OutputFiles().size(), 1u);
    ASSERT_EQ(batch.OutputFiles().size(), 1u);
    // The window's output file must match the batch one byte for byte.
    EXPECT_EQ(ReadText(home.OutputFiles()[0]), ReadText(batch.OutputFiles()[0]));
    EXPECT_EQ(ui->OutcomeText(), "Import complete");
}

// The whole import by keys alone: F5 opens the date dialog with the focus in
// its shortcut box, Tab goes round it in reading order (a date box takes a
// Tab for each of its parts), the dates are typed and Enter imports.
TEST_F(MainWindow, AnImportRunsByKeysAlone) {
    DemoHome batch;
    ASSERT_EQ(batch.Cli(DemoHome::ImportArgs()).exitCode, 0);
    Start();
    ASSERT_TRUE(ShowActive(ui.get()));
    QStringList order;
    WhenModalAppears([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<CommonUIDatePicker*>(modal), nullptr);
        ASSERT_TRUE(WaitForFocusIn(modal));
        order << FocusedControl();
        // Up to 40 Tabs, noting each new control, until seven names are noted, the last being the
        // first control again; Tabs inside a date box's parts add nothing.
        for (int i = 0; i < 40 && order.size() < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (FocusedControl() != order.back()) order << FocusedControl();
        }
        // From the shortcut box one Tab goes to the start date, where the typed digits fill its
        // parts in turn, then a Tab leads on to the end date.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "03042024000000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "03072024000000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_FALSE(modal->isVisible()) << "Enter did not import; the focus was in "
                                         << FocusedControl().toStdString();
    });
    QSignalSpy done(ui.get(), &CommonUI::commandFinished);
    // F5 on the main window opens the date dialog that the callback above answers.
    QTest::keyClick(ui.get(), Qt::Key_F5);
    ASSERT_TRUE(done.wait(120000));
    QApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"cboRelDateSetting", "dtStart", "dtEnd", "wizard", "help", "cancel",
                                  "cboRelDateSetting"}));
    EXPECT_TRUE(InActivity("Date Range selected : from 03/04/2024 00:00:00 to 03/07/2024 00:00:00"));
    ASSERT_EQ(home.OutputFiles().size(), 1u);
    ASSERT_EQ(batch.OutputFiles().size(), 1u);
    EXPECT_EQ(ReadText(home.OutputFiles()[0]), ReadText(batch.OutputFiles()[0]));
    EXPECT_EQ(ui->OutcomeText(), "Import complete");
}

// The window's keys: Ctrl+I imports too (Escape in the date dialog cancels
// it), F1 opens the help contents, Ctrl+Q ends the window. No two commands
// share a key, and no menu marks one letter twice.
TEST_F(MainWindow, TheStandardKeysRunTheirCommands) {
    Start();
    // Maps each shortcut text to its action; a second action with the same text fails the check.
    std::map<QString, QString> keys;
    for (QAction* a : ui->findChildren<QAction*>()) {
        for (const QKeySequence& k : a->shortcuts()) {
            const auto [at, added] = keys.emplace(k.toString(), a->objectName());
            EXPECT_TRUE(added) << k.toString().toStdString() << ": " << at->second.toStdString() << " and "
                               << a->objectName().toStdString();
        }
    }
    for (QMenu* menu : ui->findChildren<QMenu*>()) {
        // The collectors' list is made from the folders found.
        if (!menu->objectName().startsWith("mnu") || menu->objectName() == "mnuFileCollectors") continue;
        std::map<QString, QString> marked;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // Each item needs a mnemonic letter, used once in its menu.
            const QString letter = QKeySequence::mnemonic(a->text()).toString();
            EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString();
            if (letter.isEmpty()) continue;
            const auto [at, added] = marked.emplace(letter, a->text());
            EXPECT_TRUE(added) << menu->objectName().toStdString() << ": " << at->second.toStdString() << " and "
                               << a->text().toStdString();
        }
    }

    ASSERT_TRUE(ShowActive(ui.get()));
    // Escape in the date dialog must close it and cancel the import.
    WhenModalAppears([](QWidget* modal) {
        ASSERT_NE(qobject_cast<CommonUIDatePicker*>(modal), nullptr);
        ASSERT_TRUE(WaitForFocusIn(modal));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(modal->isVisible()) << "Escape did not cancel";
    });
    QSignalSpy done(ui.get(), &CommonUI::commandFinished);
    QTest::keyClick(ui.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(done.wait(120000));
    QApplication::processEvents();
    EXPECT_TRUE(InActivity("Import cancelled by user."));

    ASSERT_TRUE(ShowActive(ui.get()));
    QTest::keyClick(ui.get(), Qt::Key_F1);
    ASSERT_NE(CurrentHelpViewer(), nullptr);
    // F1 opens the help viewer at the contents page.
    EXPECT_EQ(CurrentHelpViewer()->CurrentPage().toString(), "qrc:/help/12036.html");
    CurrentHelpViewer()->close();

    // Exit ends the program: here the key is only seen to reach the command.
    struct Catch : QObject {
        // Eats the Shortcut event so the exit command never runs and the test process goes on;
        // caught proves the key reached the action.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Shortcut) return false;
            caught = true;
            return true;
        }
        bool caught = false;
    } exitKey;
    ui->Action("mnuExit")->installEventFilter(&exitKey);
    ASSERT_TRUE(ShowActive(ui.get()));
    QTest::keyClick(ui.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(exitKey.caught);
}

TEST_F(MainWindow, CancellingTheDateDialogCancelsTheImport) {
    Start();
    // Closing the date dialog counts as cancelling: no output, no run record.
    WhenModalAppears([](QWidget* modal) { modal->close(); });
    RunToEnd("wizard");
    EXPECT_TRUE(InActivity("Import cancelled by user."));
    EXPECT_TRUE(home.OutputFiles().empty());
    EXPECT_EQ(ui->OutcomeText(), "Import not run");
    // Nothing ran: no run is recorded.
    EXPECT_EQ(ReadRunRecord(home.dir.path()).state, RunRecordRead::State::Missing);
}

// A box that the import asks for on its worker thread is shown by the
// window's thread, and the import waits for the answer.
TEST_F(MainWindow, ABoxRaisedByARunningImportIsShownByTheWindow) {
    // A CSV file that does not exist makes the import raise a box.
    Start({"CSV\\CSV_IN_FILENAME=missing.csv"});
    // A real presenter over the window, so the box appears as a QMessageBox.
    QtMessageBoxPresenter real(ui.get(), [this] { return ui.get(); });
    pw.gMsgBoxHandler.Presenter(&real);
    QString shown;
    bool onWindowThread = false;
    WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        // The callback runs on the window's thread while the controller is still busy, which shows
        // the import waits for the answer.
        onWindowThread = QThread::currentThread() == ui->thread();
        EXPECT_TRUE(ui->Controller()->Busy());
        box->button(QMessageBox::Ok)->click();
    });
    RunToEnd("wizard");
    EXPECT_TRUE(onWindowThread);
    EXPECT_TRUE(shown.contains("missing.csv")) << shown.toStdString();
    EXPECT_EQ(ui->OutcomeText(), "Import not run");
}

// While an import runs (here: waiting for the answer to its box), the
// import, test and settings commands wait, and a batch import of the same
// program folder is turned away by the run lock.
TEST_F(MainWindow, ImportCommandsWaitWhileOneRunsAndTheRunLockKeepsOthersOut) {
    Start({"CSV\\CSV_IN_FILENAME=missing.csv"});
    QtMessageBoxPresenter real(ui.get(), [this] { return ui.get(); });
    pw.gMsgBoxHandler.Presenter(&real);
    std::map<std::string, bool> enabled;
    CliResult other;
    WhenModalAppears([&](QWidget* modal) {
        // Read while the box is open, that is, while the import is still running.
        for (const char* name : {"wizard", "mnuFileImportAll", "mnuTestImportAll", "mnuSaveConfig", "stop"})
            enabled[name] = ui->Action(name)->isEnabled();
        // A batch import of the same folder at that moment; the test expects its exit code 75.
        other = home.Cli(DemoHome::ImportArgs());
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    RunToEnd("wizard");
    EXPECT_EQ(enabled, (std::map<std::string, bool>{{"wizard", false},
                                                    {"mnuFileImportAll", false},
                                                    {"mnuTestImportAll", false},
                                                    {"mnuSaveConfig", false},
                                                    {"stop", true}}));
    EXPECT_EQ(other.exitCode, 75) << other.err;
    // Once the import ends the commands come back and Stop goes off.
    EXPECT_TRUE(ui->Action("wizard")->isEnabled());
    EXPECT_FALSE(ui->Action("stop")->isEnabled());
}

TEST_F(MainWindow, StopEndsTheImportBetweenTwoSlots) {
    Start({"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI=TRUE", "OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE=03-04-2024 00:00:00",
           "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE=03-07-2024 00:00:00"});
    QSignalSpy done(ui.get(), &CommonUI::commandFinished);
    // Stop follows at once; the run stops between two slots and does not store the unfinished
    // facility's last-run date.
    ui->Action("wizard")->trigger();
    ui->Action("stop")->trigger();
    ASSERT_TRUE(done.wait(120000));
    QApplication::processEvents();
    EXPECT_TRUE(
        InActivity("The import was stopped on request; the last-run date of the unfinished facility is not "
                   "stored."));
    EXPECT_EQ(ui->OutcomeText(), "Import stopped: values are missing");
}

// A tab in a line goes to the next tab stop with at least two blanks, so a
// variable's name and its value never touch, however long the name.
TEST(ActivityListModelText, TabsBecomeBlanksToTheNextStopAndNeverFewerThanTwo) {
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"no tab here", "no tab here"},       {"ab\tc", "ab      c"},
        {"abcdef\tg", "abcdef  g"},           {"abcdefg\th", "abcdefg         h"},
        {"abcdefgh\ti", "abcdefgh        i"}, {"\tx", "        x"},
        {"a\t\tb", "a               b"},
    };
    // The cases fit a stop every 8 columns: "abcdefg\th" would get one blank at column 8, too few,
    // so it goes on to 16 with nine blanks.
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityListModel::DisplayText(QString::fromLatin1(c.line)).toStdString(), c.shown) << c.line;
    }
}

// A value's line as the list, the status bar and the clipboard (by keyboard)
// have it.
TEST_F(MainWindow, AVariablesLongNameAndItsValueAreKeptApartInTheListAndTheStatusBar) {
    Start({"KORVANVELM\\Y5_SERVER_INTERFACE_ID=7"});
    const std::string line =
        "Wrote 03/04/2024 00:00  CSVSCADA:2\tFIT101_INFLUENT_FLOW_TOTALISER_NORTH AVERAGE\t124.52 m3/h";
    // The raw line with its tabs, as an import writes it.
    ui->AddActivity(line, 0);
    const QModelIndex added = ui->Activity()->index(ui->Activity()->rowCount() - 1);
    const QString shown = added.data().toString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\t')));
    EXPECT_TRUE(shown.contains(QStringLiteral("AVERAGE  ")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("  124.52 m3/h")));
    // The name and the value both start on a tab stop.
    EXPECT_EQ(shown.indexOf(QStringLiteral("FIT101")) % ActivityListModel::kTabStop, 0);
    EXPECT_EQ(shown.indexOf(QStringLiteral("124.52")) % ActivityListModel::kTabStop, 0);
    EXPECT_EQ(ui->StatusText(), shown);
    ui->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.get()));
    ui->ActivityView()->setFocus();
    // Ctrl+C copies the original line, tabs and all, not the text shown.
    QTest::keyClick(ui->ActivityView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), line);
}

TEST(ActivityListModelBound, TheListIsEmptiedRatherThanHoldMoreThan20000Lines) {
    ActivityListModel model;
    // 20000 lines are kept; the next Add empties the list with a single reset and does not keep
    // the new line either.
    for (int i = 0; i < 20000; ++i) model.Add("line " + std::to_string(i));
    EXPECT_EQ(model.rowCount(), 20000);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.Add("one more");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
}
}  // namespace

namespace {
// The Support items ask first, naming what is opened; Cancel opens nothing.
TEST_F(MainWindow, SupportItemsAskBeforeOpeningTheMakersPages) {
    Start();
    // Cancel on both questions, so neither page is opened.
    boxes.answer = MsgBox::IdCancel;
    ui->Action("mnuSupReleaseNotes")->trigger();
    ui->Action("mnuSupUpdates")->trigger();
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Online Release Notes");
    EXPECT_EQ(shown[1].title, "Check New Update Packages");
    for (const auto& box : shown) {
        // Each question offers OK and Cancel and says that no information is sent.
        EXPECT_EQ(box.style, MsgBox::OkCancel | MsgBox::Question);
        EXPECT_NE(box.prompt.find("No information is transmitted"), std::string::npos) << box.prompt;
    }
}

// Takes the addresses that the program asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public slots:
    // Found by the name "Open" given to setUrlHandler; Q_OBJECT and the moc include at the end of
    // the file make the slot callable that way.
    void Open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

TEST_F(MainWindow, SupportItemsOpenTheReleaseNotesAndTheProductPage) {
    Start();
    OpenedUrls opened;
    // https addresses come to this object instead of the desktop, so nothing is actually opened.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
    boxes.answer = MsgBox::IdOk;
    ui->Action("mnuSupReleaseNotes")->trigger();
    ui->Action("mnuSupUpdates")->trigger();
    // Removed before the checks, so a failed ASSERT does not leave the handler installed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.urls.size(), 2);
    // The maker's site, then exactly the documented path and query.
    const QString site = QString::fromLatin1(ProgramIdentity::MakerSite);
    EXPECT_EQ(opened.urls[0], site + "/kb/article?id=12936");
    EXPECT_EQ(opened.urls[1], site + "/support/product?id=27350");
    EXPECT_TRUE(site.startsWith("https://")) << site.toStdString();
}

TEST_F(MainWindow, AboutShowsTheVersionBuildAndProductNumber) {
    Start();
    CommonHelpAbout about(ui.get());
    QTableWidget* grid = about.Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, 1)->text(), "Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV");
    EXPECT_EQ(grid->item(1, 1)->text(), "8.0.3");
    EXPECT_EQ(grid->item(2, 1)->text(), "I20220502 (Application)  66 (Type) 149 (Platform)");
    EXPECT_EQ(grid->item(3, 1)->text(), "27350");
    // The grid is read-only.
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}
}  // namespace

namespace {
// Every settings and tool item of the menus opens its own window.
TEST_F(MainWindow, EverySettingsAndToolItemOpensItsWindow) {
    Start();
    // With CSV input off, the database items are enabled and can be opened too.
    pw.gCsvInput = false;  // the database items too
    ui->UpdateCsvInputCommands();
    const std::vector<std::pair<QString, QString>> items = {
        {"mnuKorvanSettings", "CommonConfigKorvanVelm"},
        {"mnuCollector", "CommonConfigCollector"},
        {"mnuSourceSettings", "CustomConfig"},
        {"mnuNtConfig", "CommonConfigNTSvc"},
        {"mnuKorvanOptions", "CommonConfigAdvanced"},
        {"mnuNTstatus", "CommonNTControl"},
        {"mnuLastRun", "CommonLastRunViewer"},
        {"mnuTestSource", "CommonTestSource"},
        {"kvelm", "CommonHelpAbout"},
    };
    for (const auto& [action, window] : items) {
        QString opened;
        WhenModalAppears([&opened](QWidget* modal) {
            // Notes the class of the window that opened; the timer, owned by that window, keeps
            // closing it every 20 ms and goes when the window is deleted.
            opened = QString::fromLatin1(modal->metaObject()->className());
            // A window still reading what it shows (the collector list) may
            // refuse to close until it has it: asked again until it goes.
            auto* again = new QTimer(modal);
            QObject::connect(again, &QTimer::timeout, modal, [modal] { modal->close(); });
            again->start(20);
            modal->close();
        });
        ui->Action(action)->trigger();
        EXPECT_EQ(opened, window) << action.toStdString();
    }
    // The activity log view opens without blocking, so it is looked for among the visible
    // top-level windows.
    ui->Action("mnuNTActLog")->trigger();
    bool viewOpen = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (QString::fromLatin1(w->metaObject()->className()) == "CommonNTActivity" && w->isVisible()) viewOpen = true;
    }
    EXPECT_TRUE(viewOpen);
}
}  // namespace

#include "CommonUITest.moc"
