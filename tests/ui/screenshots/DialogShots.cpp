/*
 * Takes screenshots of the program's dialogs. It first runs the connection, advanced, last-run,
 * source-test and source sets, then shoots the date pickers, a variable picker filled from sample
 * data, the Super user login, the service status and log views with and without a service manager,
 * and the connection progress window. Each window lives in its own block with the main window as
 * parent, so it is destroyed before the next is made. The picker, the login and the service views
 * get their data from fakes defined here rather than from a database or systemd.
 */
#include <QPushButton>
#include <memory>

#include "foundation/ProcessWide.h"
#include "orchestration/ImportDialogs.h"
#include "support/TestSupport.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/VariablePickerList.h"
#include "ui/CommonPickVariable.h"
#include "ui/CommonUI.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"
#include "ui/CommonUISuperUserLoginDialog.h"
#include "ui/ServiceViews.h"
#include "ui/screenshots/AdvancedShots.h"
#include "ui/screenshots/ConnectionShots.h"
#include "ui/screenshots/LastRunShots.h"
#include "ui/screenshots/Shots.h"
#include "ui/screenshots/SourceShots.h"
#include "ui/screenshots/SourceTestShots.h"

namespace {
// The service as systemd would report it: installed and running.
class RunningService : public IServiceManager {
public:
    // Reports an active, unfrozen unit for any unit name; Control accepts any command and returns
    // an empty string.
    UnitState Query(const std::string&) override {
        UnitState s;
        s.activeState = "active";
        s.freezerState = "running";
        return s;
    }
    std::string Control(const std::string&, const std::string&) override { return {}; }
};

// A machine whose service manager cannot be reached.
class NoServiceManager : public IServiceManager {
public:
    // Only managerReachable is changed; every other field keeps UnitState's default.
    UnitState Query(const std::string&) override {
        UnitState s;
        s.managerReachable = false;
        return s;
    }
    std::string Control(const std::string&, const std::string&) override { return {}; }
};

// A few variables of two facilities, with the details a Velm catalogue
// would give them.
std::unique_ptr<VariablePickerList> SampleVariables(ProcessWide& pw) {
    // id is the key the fake query matches on; num is the variable's number within its facility.
    struct Var {
        const char* facility;
        std::int32_t id, num;
        const char* name;
        const char* type;
        const char* units;
        const char* tag;
        const char* stat;
    };
    static const Var vars[] = {
        {"WTP1", 1001, 1, "Influent flow", "H", "L/s", "FT101", "AVERAGE"},
        {"WTP1", 1002, 2, "Influent total", "D", "ML", "FQ101", "DIFFERENCE"},
        {"WTP1", 1003, 3, "Clear well level", "H", "m", "LT201", "MAXIMUM"},
        {"WTP1", 1004, 4, "Pump 1 run time", "D", "h", "P1_RUN", "TIMEABOVE"},
        {"WTP2", 2001, 1, "Filtered turbidity", "H", "NTU", "AIT301", "AVERAGE"},
        {"WTP2", 2002, 2, "Chlorine residual", "H", "mg/L", "AIT302", "MINIMUM"},
    };
    // Every connection from this factory answers any query text from vars, matched on the first
    // parameter. A query with the parameter 1003 yields one row, for "Clear well level"; a query
    // with no parameters or an unknown id yields no rows. Each row has ten columns: num, name,
    // type, units, tag and stat come from vars, and the rest are the same for every row.
    DbConnectionFactory factory = [] {
        auto c = std::make_unique<FakeDbConnection>();
        c->onQuery = [](const std::string&, const std::vector<DbValue>& params) {
            DbRows r;
            for (const Var& v : vars) {
                if (params.empty() || params[0].integer() != v.id) continue;
                r.rows.push_back({LooseValue(v.num), LooseValue(std::string(v.name)), LooseValue(std::string(v.type)),
                                  LooseValue(std::string(v.units)), LooseValue(2), LooseValue(std::string("")),
                                  LooseValue(std::string(v.tag)), LooseValue(std::string(v.stat)), LooseValue(1.0),
                                  LooseValue(110)});
            }
            return r;
        };
        return c;
    };
    pw.gConfiguration.setItem("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
    CommonVarGatherer g(pw, factory);
    // Each variable is registered under its facility by id, and the two names set next map the
    // facility ids to plant names.
    for (const Var& v : vars) g.ADHOCAddVariable(v.facility, v.id);
    g.FacilID2FacilNameHash.setItem("WTP1", "North Water Treatment Plant");
    g.FacilID2FacilNameHash.setItem("WTP2", "South Water Treatment Plant");
    auto list = std::make_unique<VariablePickerList>(pw, factory);
    // The list is filled from the gatherer, whose variables came through the fake factory, so the
    // picker has rows without any server.
    list->PreLoadVariables(g);
    return list;
}
}  // namespace

void TakeDialogShots(ProcessWide& pw, CommonUI& window, Shots& shots) {
    TakeConnectionShots(pw, window, shots);
    TakeAdvancedShots(pw, window, shots);
    TakeLastRunShots(pw, window, shots);
    TakeSourceTestShots(pw, window, shots);
    TakeSourceShots(pw, window, shots);
    {
        CommonUIDatePicker dates(pw.clock, pw.timeZone, &window);
        dates.show();
        shots.Take(&dates, "date-range");
    }
    {
        // Init runs before show, so the shot already carries the collector and interface zone
        // names from q.
        CommonUIDatePickerUTC dates(pw.clock, pw.timeZone, &window);
        UtcRangeQuestion q;
        q.collectTzId = 3;
        q.collectTzOff = 600;
        q.collectorZoneName = "AUS Eastern Standard Time";
        q.interfaceZoneName = "Local";
        dates.Init(q);
        dates.show();
        shots.Take(&dates, "date-range-utc");
    }
    {
        auto list = SampleVariables(pw);
        CommonPickVariable picker(*list, &window);
        // The fixed size makes the shot independent of the picker's default size.
        picker.resize(1100, 420);
        picker.show();
        shots.Take(&picker, "variable-picker");
    }
    {
        // The login window is only shown and shot; nothing is typed and OK is never clicked.
        FakeDbConnection root;
        CommonUISuperUserLoginDialog login(pw, root, &window);
        login.show();
        shots.Take(&login, "super-user-login");
    }
    {
        // The status view and the log view share one service object built over the running fake.
        auto service = std::make_shared<ZEPntSvcCM>(std::make_shared<RunningService>());
        CommonNTControl control(pw, &window, service);
        control.show();
        shots.Take(&control, "service-status");
        // The service's log view, over this program's own session log.
        WriteText(pw.programFolder + "/" + pw.exeName + ".log_handle", pw.gLog.CurrentFile() + "\r\n");
        CommonNTActivity view(pw, &window, service);
        view.show();
        shots.Take(&view, "service-log-view");
    }
    {
        // Without the service manager: the state unknown and why; the log all the same.
        auto service = std::make_shared<ZEPntSvcCM>(std::make_shared<NoServiceManager>());
        // The handle file written above is still in place, so this log view is over the same
        // session log.
        CommonNTControl control(pw, &window, service);
        control.show();
        shots.Take(&control, "service-status-unknown");
        CommonNTActivity view(pw, &window, service);
        view.show();
        shots.Take(&view, "service-log-view-no-manager");
    }
    {
        CommonUIConnectProgress progress(pw, &window);
        progress.show();
        shots.Take(&progress, "connect-progress");
        // As a connection test shows it: with its Cancel button.
        progress.CancelButton()->show();
        shots.Take(&progress, "connect-progress-cancel");
    }
}
