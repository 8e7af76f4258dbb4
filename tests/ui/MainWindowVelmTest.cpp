/*
 * Drives the main window against the sample Velm database through its menu actions, checking the
 * activity lines, the outcome text and the message boxes each command leaves. The fixture writes
 * the configuration into a demo home, installs the custom source factory and a recording message
 * presenter, runs startup, lets the test server configure the process and loads the window. Modal
 * dialogs are answered by handlers registered before the action runs, and RunToEnd waits for the
 * command to finish before anything is checked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "app/DemoHome.h"
#include "foundation/ProcessWide.h"
#include "integration/VelmTestServer.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "source/CustomSource.h"
#include "support/TestSupport.h"
#include "ui/ActivityListModel.h"
#include "ui/CommonPickVariable.h"
#include "ui/CommonUI.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/GuiTestSupport.h"

// The window's database imports against the sample Velm database (collector
// 101): test imports only, so the shared sample is never written.
namespace {
struct MainWindowVelm : ::testing::Test {
    // Order matters: the settings are written into the demo home before RunStartup is given that
    // folder, the presenter is installed before any box can appear, and the server configures pw
    // only once startup has succeeded.
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        ASSERT_EQ(
            home.Config({"CSV\\CSV_INPUT=NO", "CSV\\CSV_OUTPUT=NO", "KORVANVELM\\Y5_SERVER_INTERFACE_ID=101"}).exitCode,
            0);
        pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
        pw.gMsgBoxHandler.Presenter(&boxes);
        StartupContext ctx;
        ctx.programFolder = home.dir.path();
        ctx.exeName = "x27350";
        ASSERT_TRUE(RunStartup(pw, ctx));
        server->Configure(pw);
        ui = std::make_unique<CommonUI>(pw);
        ui->Load();
    }
    // Compares whole activity lines exactly, so a test must give the complete text of a line.
    bool InActivity(const std::string& line) const {
        const auto& lines = ui->Activity()->Lines().Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The spy is attached before the trigger so it is already listening when the command starts.
    // The wait allows 120 seconds and a timeout names the action; processEvents then lets queued
    // window updates land before the assertions read them.
    void RunToEnd(const QString& action) {
        QSignalSpy done(ui.get(), &CommonUI::commandFinished);
        ui->Action(action)->trigger();
        ASSERT_TRUE(done.wait(120000)) << action.toStdString();
        QApplication::processEvents();
    }

    const VelmTestServer* server = nullptr;
    DemoHome home;
    ProcessWide pw{SystemClock::instance()};
    RecordingPresenter boxes;
    std::unique_ptr<CommonUI> ui;
};

TEST_F(MainWindowVelm, TestConnectionOpensTheRootAreaAndSaysNothingMore) {
    RunToEnd("mnuTestKorvanVelmCnn");
    EXPECT_TRUE(InActivity("Connection to Korvan Velm was established."));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Import For Selected Variables: the picker lists the collector's variables,
// the user picks two, chooses the range, and the test import runs them.
TEST_F(MainWindowVelm, PickedVariablesAreImportedForTheChosenRange) {
    // Registered before the menu action fires, because the picker appears while that action runs.
    WhenModalAppears([](QWidget* modal) {
        auto* picker = qobject_cast<CommonPickVariable*>(modal);
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->lpVars()->rowCount(), 15);
        // selectRow sets row 0, and the Select flag then adds row 9 without clearing it, giving
        // the two variables that the activity line reports.
        picker->lpVars()->selectRow(0);
        picker->lpVars()->selectionModel()->select(picker->lpVars()->model()->index(9, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The date dialog follows the picker.
        WhenModalAppears([](QWidget* next) {
            auto* dates = qobject_cast<CommonUIDatePicker*>(next);
            ASSERT_NE(dates, nullptr);
            // The times are UTC, and the activity line shows them month first, as 03/04/2024 to
            // 03/05/2024.
            dates->dtStart()->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC));
            dates->dtEnd()->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
            dates->Action("wizard")->trigger();
        });
        picker->Action("wizard")->trigger();
    });
    RunToEnd("mnuTestSelectedVars");
    EXPECT_TRUE(InActivity("User selected 2 variable(s) in 2 facility(s) that are linked to Collector 101"));
    EXPECT_TRUE(InActivity("Date Range selected : from 03/04/2024 00:00:00 to 03/05/2024 00:00:00"));
    EXPECT_TRUE(InActivity("Import started."));
    EXPECT_FALSE(ui->OutcomeText().isEmpty());
}

TEST_F(MainWindowVelm, CancellingThePickerCancelsTheImport) {
    // Closing the picker rather than confirming it counts as a cancel: no import starts and the
    // outcome says it was not run.
    WhenModalAppears([](QWidget* modal) { modal->close(); });
    RunToEnd("mnuTestSelectedVars");
    EXPECT_TRUE(InActivity("Import cancelled by user."));
    EXPECT_FALSE(InActivity("Import started."));
    EXPECT_EQ(ui->OutcomeText(), "Test import not run");
}
}  // namespace

namespace {
// The definition upload from the Utilities menu (the file dialog stood in
// for): a package that is not one fails with the window's message; a
// cancelled choice is no failure.
TEST_F(MainWindowVelm, DefinitionUploadReportsAFailedPackageAndNotACancel) {
    WriteText(home.dir.file("broken.zip"), "not a zip archive");
    QString offeredFolder;
    // Returning an empty string stands for a cancelled choice. The offered folder is recorded to
    // check where the chooser starts.
    ui->SetPackageChooser([&offeredFolder](const QString& folder) {
        offeredFolder = folder;
        return QString();
    });
    RunToEnd("mnuUploadDef");
    EXPECT_EQ(offeredFolder.toStdString(), home.dir.path());
    EXPECT_FALSE(InActivity("Upload Failed."));
    EXPECT_TRUE(boxes.Boxes().empty());

    // The second run hands over the file written above, which is not a zip archive, so the upload
    // fails with a box.
    ui->SetPackageChooser([this](const QString&) { return QString::fromStdString(home.dir.file("broken.zip")); });
    RunToEnd("mnuUploadDef");
    EXPECT_TRUE(InActivity("Upload Failed."));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().prompt, "Failed to upload");
}
}  // namespace
