/*
 * Renders the Last Run Dates dialog three times: with CSV input switched on, then over a fake
 * database connection answering for collector id 101, then with no connection factory given. Each
 * shot changes process-wide state (the CSV input flag, the configured interface id and the
 * configuration's change flag), and the function restores that state afterwards. The fake
 * connection sends queries that mention y5_server_run to SampleRecord and all other queries to
 * SampleAnswer. Shoot waits until each viewer has finished loading before it grabs the image.
 */
#include "ui/screenshots/LastRunShots.h"

#include <QSignalSpy>
#include <memory>

#include "foundation/ProcessWide.h"
#include "targetdb/FakeDbConnection.h"
#include "ui/CommonLastRunViewer.h"
#include "ui/screenshots/Shots.h"

namespace {
// Three facilities of collector 101; the third has never been run by the service.
DbRows SampleAnswer(const std::string& sql) {
    // Wraps a C string as a text LooseValue so that the row literals below stay short.
    auto text = [](const char* s) { return LooseValue(std::string(s)); };
    DbRows rows;
    // Queries are told apart only by a substring of their SQL: the facility query gets code and
    // name pairs, the Vardesc query gets two numeric rows, and any other query gets no rows.
    if (sql.find("from Facility") != std::string::npos) {
        rows.rows = {{text("WTP1"), text("North Water Treatment Plant")},
                     {text("WTP2"), text("South Water Treatment Plant")},
                     {text("WWTP3"), text("Eastside Wastewater Plant")}};
    } else if (sql.find("from Vardesc") != std::string::npos) {
        rows.rows = {{LooseValue(1001)}, {LooseValue(1002)}};
    }
    return rows;
}

// Looks up the run by the facility code in params[1]. Only WTP1 and WTP2 get an eight-column row,
// so WWTP3 or any other code gets an empty result.
DbRows SampleRecord(const std::vector<DbValue>& params) {
    auto text = [](const char* s) { return LooseValue(std::string(s)); };
    DbRows rows;
    // Returns no rows when there are fewer than two parameters or the second one is not text.
    if (params.size() < 2 || !params[1].isText()) return rows;
    const std::string& facility = params[1].text();
    if (facility == "WTP1") {
        rows.rows = {{text("VIA_X27350"), text("WTP1"), text("2024-03-06 09:00:00"), text("SCADA-SRV01"),
                      text("x27350"), text("10.20.1.15"), text("/opt/x27350/bin"), text("2024-03-06 09:00:12")}};
    } else if (facility == "WTP2") {
        rows.rows = {{text("VIA_X27350"), text("WTP2"), text("2024-03-06 08:00:00"), text("SCADA-SRV01"),
                      text("x27350"), text("10.20.1.15"), text("/opt/x27350/bin"), text("2024-03-06 08:00:09")}};
    }
    return rows;
}

// The spy is created before Busy is checked so that a loaded signal emitted from then on is
// recorded. A viewer that is not busy is shot at once; a busy one gets up to 60 seconds, and the
// shot is taken even if the wait times out.
void Shoot(CommonLastRunViewer& viewer, Shots& shots, const QString& name) {
    QSignalSpy loaded(&viewer, &CommonLastRunViewer::loaded);
    if (viewer.Busy()) loaded.wait(60000);
    viewer.show();
    shots.Take(&viewer, name);
    viewer.close();
}
}  // namespace

void TakeLastRunShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots) {
    // The records of the database path; with CSV input on the dialog shows the configuration's date instead.
    const bool csvInput = pw.gCsvInput;
    {
        // The viewer is built inside its own scope, so it is destroyed before gCsvInput changes
        // for the next shot.
        pw.gCsvInput = true;
        CommonLastRunViewer viewer(pw, &mainWindow);
        Shoot(viewer, shots, "last-run-dates-csv-input");
    }
    pw.gCsvInput = false;
    // The current value and change flag are saved so that the sample id can be put in place and
    // then taken back out without trace.
    const std::string idKey = "KORVANVELM\\Y5_SERVER_INTERFACE_ID";
    const std::string configuredId = pw.gConfiguration.item(idKey);
    const bool changed = pw.gConfiguration.ChangeWasMade();
    {
        // Matches the collector that SampleAnswer's facilities belong to.
        pw.gConfiguration.setItem(idKey, "101");
        // Each call of the factory makes a new fake connection with the same query handler.
        DbConnectionFactory sample = [] {
            auto c = std::make_unique<FakeDbConnection>();
            c->onQuery = [](const std::string& sql, const std::vector<DbValue>& params) {
                return sql.find("y5_server_run") != std::string::npos ? SampleRecord(params) : SampleAnswer(sql);
            };
            return c;
        };
        CommonLastRunViewer viewer(pw, &mainWindow, sample);
        Shoot(viewer, shots, "last-run-dates");
        // The id is restored first and then the change flag, so the flag ends as it was before
        // setItem, whatever setItem marks.
        pw.gConfiguration.setItem(idKey, configuredId);
        pw.gConfiguration.ChangeWasMade(changed);
    }
    {
        // No factory is passed, so the viewer uses its own connection; with no database reachable
        // the grid stays empty.
        CommonLastRunViewer viewer(pw, &mainWindow);
        Shoot(viewer, shots, "last-run-dates-no-database");
    }
    // Puts the caller's CSV setting back.
    pw.gCsvInput = csvInput;
}
