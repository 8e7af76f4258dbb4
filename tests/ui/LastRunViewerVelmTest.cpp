#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "foundation/RunLock.h"
#include "integration/VelmSeed.h"
#include "targetdb/TargetDbFixture.h"
#include "ui/CommonLastRunViewer.h"
#include "ui/GuiTestSupport.h"

// The "Last Run Dates" dialog against the Velm test database: a collector and
// two facilities of the test's own, the first with a run record written by
// the service, the second never run.
namespace {

using Col = CommonLastRunViewer::Column;

struct LastRunViewerVelm : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        seed = std::make_unique<VelmSeed>(*server);
        zeproot = &seed->Root();
        collector = seed->AddCollector("Viewer collector");
        first = UniqueFacilityName("vra");
        second = UniqueFacilityName("vrb");
        for (const auto& [facility, name] :
             {std::pair{first, std::string("Plant A")}, std::pair{second, std::string("Plant B")}}) {
            seed->AddFacility(facility, name);
            seed->AddFlowVariable(facility, collector);
        }
        seed->AddRunRecord(collector, first);
        Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", std::to_string(collector));
    }
    void TearDown() override {
        pw.gMsgBoxHandler.Presenter(nullptr);
        zeproot = nullptr;
        seed.reset();
    }

    // A viewer whose read has answered.
    std::unique_ptr<CommonLastRunViewer> Opened() {
        auto viewer = std::make_unique<CommonLastRunViewer>(pw);
        QSignalSpy loaded(viewer.get(), &CommonLastRunViewer::loaded);
        viewer->show();
        EXPECT_TRUE(loaded.wait(60000));
        return viewer;
    }
    // Types into a Last Run Date cell as the operator does, ending with Enter
    // or leaving the editor open (as when Save Changes is clicked straight away).
    static void Type(CommonLastRunViewer& viewer, int row, const QString& text, bool enter = true) {
        QTableWidget* grid = viewer.grdLastRun();
        // The editor of an earlier cell must be gone before this one is looked for.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->setCurrentCell(row, Col::ColLastRun);
        grid->editItem(grid->item(row, Col::ColLastRun));
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        if (!enter) return;
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(grid->item(row, Col::ColLastRun)->text(), text);
    }
    void Save(CommonLastRunViewer& viewer) {
        QSignalSpy saved(&viewer, &CommonLastRunViewer::saved);
        viewer.Action("save")->trigger();
        ASSERT_TRUE(saved.count() > 0 || saved.wait(60000));
    }
    std::string StoredLastRun(const std::string& facility) const {
        const DbRows r = zeproot->Query("select lastrun from y5_server_run where interface_id=? and filename=?",
                                        {DbValue(collector), DbValue(facility)});
        return r.empty() ? std::string() : r.rows[0][0].toText();
    }
    static QStringList Row(const QTableWidget* grid, int row) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) cells << grid->item(row, c)->text();
        return cells;
    }

    const VelmTestServer* server = nullptr;
    RecordingPresenter boxes;
    std::int32_t collector = 0;
    std::string first, second;
    std::unique_ptr<VelmSeed> seed;
    OdbcConnection* zeproot = nullptr;
};

TEST_F(LastRunViewerVelm, ShowsOneRowPerFacilityOfTheCollectorWithItsRecord) {
    auto viewer = std::make_unique<CommonLastRunViewer>(pw);
    // Save waits for the read.
    EXPECT_TRUE(viewer->Busy());
    EXPECT_FALSE(viewer->Action("save")->isEnabled());
    QSignalSpy loaded(viewer.get(), &CommonLastRunViewer::loaded);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(viewer->Busy());
    EXPECT_TRUE(viewer->Action("save")->isEnabled());

    const QTableWidget* grid = viewer->grdLastRun();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Row(grid, 0), (QStringList{"Plant A", QString::fromStdString(first), "2024-03-05 06:00:00", "VIA_X27350",
                                         "SCADA-SRV01", "x27350", "10.20.1.15", "/opt/x27350/bin"}));
    EXPECT_EQ(Row(grid, 1), (QStringList{"Plant B", QString::fromStdString(second), "", "", "", "", "", ""}));
    // Only the date can be changed.
    EXPECT_TRUE(grid->item(0, Col::ColLastRun)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(0, Col::ColFacilityId)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(boxes.Boxes().empty());
    // The connection is opened as interactive ones are, reported in the activity.
    EXPECT_NE(std::find(activity.lines.begin(), activity.lines.end(), "Connection to Korvan Velm was established."),
              activity.lines.end());

    // Closing while a read is under way waits for it, and nothing breaks.
    viewer = std::make_unique<CommonLastRunViewer>(pw);
    viewer.reset();
}

// Save Changes stores the cells the operator changed, adding a record where
// there is none; a last run the service stored after the dialog opened is
// not put back to the value shown.
TEST_F(LastRunViewerVelm, SavesOnlyTheChangedCells) {
    auto viewer = Opened();
    zeproot->Execute("update y5_server_run set lastrun='2024-03-07 00:00:00' where interface_id=? and filename=?",
                     {DbValue(collector), DbValue(first)});
    Type(*viewer, 1, "03/04/2024 06:00");
    Save(*viewer);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Saved successfully");
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Information);
    EXPECT_EQ(StoredLastRun(second), "2024-03-04 06:00:00");
    EXPECT_EQ(StoredLastRun(first), "2024-03-07 00:00:00");
    EXPECT_EQ(viewer->grdLastRun()->item(1, Col::ColLastRun)->text(), "2024-03-04 06:00:00");
    // The record's audit columns stay the service's: the session log says what was moved.
    EXPECT_TRUE(Logged("Last Run Date for facility " + second +
                       " set to 2024-03-04 06:00:00 (was none) in the Last Run Dates window"));

    // A changed date of a facility with a record overwrites it, also while
    // the cell is still being typed into.
    Type(*viewer, 0, "2024-03-01 00:00:00", false);
    Save(*viewer);
    EXPECT_EQ(boxes.Boxes().back().prompt, "Saved successfully");
    EXPECT_EQ(StoredLastRun(first), "2024-03-01 00:00:00");
}

// A cell that is not a date is not stored and fails the save (the cell is
// made current); the other changed cell is stored all the same.
TEST_F(LastRunViewerVelm, ACellThatIsNotADateFailsTheSaveAndTheOtherCellsAreStored) {
    const struct {
        const char* typed;
        const char* other;
    } cases[] = {
        {"yesterday", "2024-03-02 00:00"},
        {"14:05", "2024-03-03 00:00"},  // a time alone would send the service back to 1899
        {"2024-02-30 00:00", "2024-03-04 00:00"},
    };
    auto viewer = Opened();
    for (const auto& c : cases) {
        Type(*viewer, 0, c.typed);
        Type(*viewer, 1, c.other);
        viewer->grdLastRun()->setCurrentCell(1, Col::ColFacility);
        Save(*viewer);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().prompt, "Unable to save last run dates") << c.typed;
        EXPECT_EQ(boxes.Boxes().back().style, MsgBox::Exclamation);
        EXPECT_EQ(StoredLastRun(first), "2024-03-05 06:00:00") << c.typed;
        EXPECT_EQ(StoredLastRun(second), std::string(c.other) + ":00") << c.typed;
        EXPECT_EQ(viewer->grdLastRun()->currentRow(), 0);
        EXPECT_EQ(viewer->grdLastRun()->currentColumn(), Col::ColLastRun);
    }
}

// While a run holds the program folder (it would store its own end over a
// date saved now), Save Changes says who holds it, stores nothing and keeps
// the edits for a save once the run has ended.
TEST_F(LastRunViewerVelm, ASaveWhileARunHoldsTheProgramFolderKeepsTheEdits) {
    auto viewer = Opened();
    std::string heldBy, error;
    auto run = RunLock::Take(pw.programFolder, "x27350-cli import", DateTime::fromParts(2024, 3, 7, 6, 0, 0), false,
                             heldBy, error);
    ASSERT_TRUE(run) << error;
    Type(*viewer, 0, "2024-03-01 00:00:00");
    Save(*viewer);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Another run holds this program folder (process " + std::to_string(::getpid()) +
                                           ", x27350-cli import, started 2024-03-07 06:00:00); the last run dates "
                                           "were not saved. Try again when it has ended.");
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Exclamation);
    EXPECT_EQ(StoredLastRun(first), "2024-03-05 06:00:00");
    EXPECT_EQ(viewer->grdLastRun()->item(0, Col::ColLastRun)->text(), "2024-03-01 00:00:00");

    run.reset();
    Save(*viewer);
    EXPECT_EQ(boxes.Boxes().back().prompt, "Saved successfully");
    EXPECT_EQ(StoredLastRun(first), "2024-03-01 00:00:00");
}

TEST_F(LastRunViewerVelm, AnUnreachableDatabaseIsReportedAndNothingIsStored) {
    auto viewer = Opened();
    Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=1");
    Type(*viewer, 1, "2024-03-04 00:00");
    Save(*viewer);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Unable to save last run dates");
    EXPECT_EQ(StoredLastRun(second), "");

    auto unread = Opened();
    EXPECT_EQ(unread->grdLastRun()->rowCount(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    const std::string prefix = "Unable to read last run dates from Korvan Velm\r\n";
    EXPECT_EQ(boxes.Boxes()[1].prompt.rfind(prefix, 0), 0u) << boxes.Boxes()[1].prompt;
    EXPECT_GT(boxes.Boxes()[1].prompt.size(), prefix.size());
    EXPECT_EQ(boxes.Boxes()[1].style, MsgBox::Exclamation);
}

}  // namespace
