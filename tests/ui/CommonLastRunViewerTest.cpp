// The "Last Run Dates" dialog without a database: what it shows when none can
// be reached or no collector is configured. Its work against a database is
// in LastRunViewerVelmTest.cpp.
#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <atomic>
#include <memory>

#include "base/ZepError.h"
#include "targetdb/FakeDbConnection.h"
#include "ui/CommonLastRunViewer.h"
#include "ui/SettingsDialogSupport.h"

namespace {

struct LastRunViewer : SettingsDialogFixture {
    // Connections that cannot be opened, counted.
    DbConnectionFactory Unreachable() {
        // Each call opens a new FakeDbConnection whose open fails with error 17, and counts the
        // attempt. The lambda holds its own copy of the shared_ptr, so the test can read the count
        // through opens.
        return [opens = opens] {
            auto c = std::make_unique<FakeDbConnection>();
            c->openError = ZepError(17, "[unixODBC][Driver Manager]Data source name not found");
            ++*opens;
            return c;
        };
    }
    // Shared between the fixture and each factory copy, so both see the same count of opens.
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
};

TEST_F(LastRunViewer, CaptionAndToolbar) {
    // A collector id of 0 means no database read is attempted, so only the fixed layout is
    // checked.
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "0");
    CommonLastRunViewer viewer(pw, nullptr, Unreachable());
    EXPECT_EQ(viewer.windowTitle(), "Last Run Dates");
    QStringList keys, captions, tips;
    for (const QAction* a : viewer.myToolBar()->actions()) {
        keys << a->objectName();
        captions << a->text();
        tips << a->toolTip();
    }
    // Compared as whole lists, so the toolbar order and count are part of the test.
    EXPECT_EQ(keys, (QStringList{"save", "help", "close"}));
    EXPECT_EQ(captions, (QStringList{"Save Changes", "Help", "Close"}));
    EXPECT_EQ(tips, (QStringList{"Save last run dates to database", "Displays Help Article", "Closes this form"}));
    QStringList headers;
    for (int c = 0; c < viewer.grdLastRun()->columnCount(); ++c)
        headers << viewer.grdLastRun()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Facility", "Facility ID", "Last Run Date", "Audit User", "Workstation", "Netuser",
                                    "IP Addresses", "Local Path"}));
}

// With no database reachable the window opens empty, says why, and can be
// used and closed at once.
TEST_F(LastRunViewer, NoDatabaseReachableLeavesAnEmptyGridAndSaysWhy) {
    // A nonzero collector id makes the viewer try to read, and the single connection it opens
    // fails.
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "101");
    CommonLastRunViewer viewer(pw, nullptr, Unreachable());
    // The spy is attached after construction, so wait succeeds only if loaded is emitted later,
    // once the read has ended.
    QSignalSpy loaded(&viewer, &CommonLastRunViewer::loaded);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(viewer.grdLastRun()->rowCount(), 0);
    EXPECT_FALSE(viewer.Busy());
    // The prompt is the caption, then CRLF, then the error as "code - text".
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Unable to read last run dates from Korvan Velm\r\n17 - "
                                                   "[unixODBC][Driver Manager]Data source name not found"}));
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Exclamation);
    // Exactly one open attempt was made; a failed open is not retried.
    EXPECT_EQ(opens->load(), 1);
}

TEST_F(LastRunViewer, WithoutACollectorNothingIsRead) {
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "0");
    CommonLastRunViewer viewer(pw, nullptr, Unreachable());
    QSignalSpy loaded(&viewer, &CommonLastRunViewer::loaded);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(viewer.grdLastRun()->rowCount(), 0);
    EXPECT_TRUE(Prompts().empty());
    // No connection was even opened, and the grid stays empty with an explanatory note instead of
    // a box.
    EXPECT_EQ(opens->load(), 0);
    // The empty list says why.
    EXPECT_FALSE(viewer.Note()->isHidden());
    EXPECT_EQ(viewer.Note()->text(),
              "No collector is designated (KORVANVELM\\Y5_SERVER_INTERFACE_ID is 0), so there are no facilities to "
              "list. Set it in Configuration > Collector Configuration.");
}

// With CSV input on the runs keep no record per facility: the window shows
// the configuration's date the runs start from instead, and where to change
// it, without asking the database.
TEST_F(LastRunViewer, WithCsvInputItShowsTheDateTheRunsStartFrom) {
    // CSV input is turned on with a nonzero collector. The viewer must still not open a
    // connection, because the CSV branch is taken first.
    pw.gCsvInput = true;
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "101");
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"03-04-2024 06:00:00", "2024-03-04 06:00:00"}, {"soon", "'soon', which is not a date"}};
    for (const Case& c : cases) {
        Set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", c.stored);
        CommonLastRunViewer viewer(pw, nullptr, Unreachable());
        QSignalSpy loaded(&viewer, &CommonLastRunViewer::loaded);
        ASSERT_TRUE(loaded.wait(5000));
        EXPECT_EQ(opens->load(), 0);
        EXPECT_TRUE(Prompts().empty());
        EXPECT_FALSE(viewer.Note()->isHidden());
        EXPECT_TRUE(viewer.grdLastRun()->isHidden());
        // With no per-facility dates to save, the save action is disabled.
        EXPECT_FALSE(viewer.Action("save")->isEnabled());
        EXPECT_EQ(viewer.Note()->text().toStdString(),
                  std::string("CSV input is on (CSV\\CSV_INPUT): imports take their variables from the CSV variable "
                              "list and keep no last run per facility in Korvan Velm. The service's runs start from "
                              "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN = ") +
                      c.shown +
                      ", and each run moves it on to where it ended. Change it in Configuration > Automated Import "
                      "Configuration (Default Last Run Date), or with x27350-cli config "
                      "'OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=MM/DD/YYYY HH:MM:SS'.");
    }
}

}  // namespace
