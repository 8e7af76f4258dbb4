/*
 * Tests the variable picker's list against facility databases that exist only in memory. Every
 * connection the picker or a gatherer opens is a FacilityConnection over the fixture's one
 * FacilityDbs, so a test scripts rows per catalog, marks catalogs unreachable and then reads back
 * the opens and queries. Each test builds a gatherer, calls PreLoadVariables, then drives
 * filtering, header sorting and selection and checks rows, message boxes and the gatherer from
 * resultVarGatherer. Message boxes reach RecordingBoxes rather than being answered silently.
 * Column, Shown and Selected read the list's current state in list order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/ZepError.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "import/CommonLastRun.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"
#include "targetdb/VariablePickerList.h"

// The variable picker's list on scripted facility databases: what it reads,
// how it filters, sorts and selects, and the gatherer it gives back.
namespace {

using Picker = VariablePickerList;
// Cell builders for scripted rows: a text, a 32-bit integer, and a database null, which lets a
// test check how each column shows a missing value.
LooseValue T(const char* s) { return LooseValue(std::string(s)); }
LooseValue I(std::int32_t i) { return LooseValue(i); }
LooseValue Null() { return LooseValue::null(); }

// A VarDesc row as the picker's query selects it: varnum, name, vartype,
// units, decplaces, description, scadatag, statistic, scalefactor, LOCID.
using VarRow = std::vector<LooseValue>;
// Defaults fill every detail, so a test names only what it checks. Each row carries the scada tag
// "TAG", which is why the search "tag" shows every row in FilterByFacilityAndSearch. The default
// type "H" shows as "Hour" in column 9.
VarRow Var(std::int32_t num, const char* name, const char* type = "H") {
    return {I(num), T(name), T(type), T("L/s"), I(2), Null(), T("TAG"), T("AVERAGE"), LooseValue(1.0), I(7)};
}

// The facility databases: per catalog its VarDesc rows by id, or unreachable.
struct FacilityDbs {
    // Rows keyed by catalog, then by variable id. Query returns the row whose id equals its first
    // parameter, so a missing id gives an empty answer.
    std::map<std::string, std::map<std::int32_t, VarRow>> vars;
    // Catalogs whose Open throws before the base class marks the connection open.
    std::set<std::string> unreachable;
    // Counted before the unreachable check, so a failed open counts too.
    std::map<std::string, int> opens;
    // Every query any FacilityConnection answered while open, in order, with its bound parameters.
    std::vector<std::pair<std::string, std::vector<DbValue>>> queries;
};

// One connection of the picker's factory. It picks its catalog from the connection string the code
// under test sets, and answers from the shared FacilityDbs rather than from the base class's
// onQuery.
class FacilityConnection : public FakeDbConnection {
public:
    explicit FacilityConnection(FacilityDbs& dbs) : dbs_(dbs) {}
    // Text after "Initial Catalog=" (16 characters) up to the next ';'. For "...;Initial
    // Catalog=WTP1;..." this gives "WTP1". With no ';' after it, the length npos - from runs to
    // the end. With no key at all it gives an empty catalog.
    std::string Catalog() const {
        const std::string& s = ConnectionString();
        const auto at = s.find("Initial Catalog=");
        if (at == std::string::npos) return {};
        const auto from = at + 16;
        return s.substr(from, s.find(';', from) - from);
    }
    // Fails with a ZepError for catalogs in dbs_.unreachable, so the picker's handling of an
    // unopenable facility can be tested. Otherwise the base class counts the open and marks it
    // open.
    void Open() override {
        ++dbs_.opens[Catalog()];
        if (dbs_.unreachable.count(Catalog())) throw ZepError(-2147467259, "database " + Catalog() + " unreachable");
        FakeDbConnection::Open();
    }
    // Refuses a query on a closed connection, as a real one would, so a picker that skips Open
    // fails here. The base call only records the query and may throw queryError. Its answer is
    // dropped in favour of at most one VarDesc row.
    DbRows Query(const std::string& sql, const std::vector<DbValue>& params) override {
        if (!IsOpen()) throw ZepError(DbErrors::ConnectionClosed, "closed");
        dbs_.queries.push_back({sql, params});
        FakeDbConnection::Query(sql, params);
        DbRows r;
        const auto& facility = dbs_.vars[Catalog()];
        // The first parameter is read as an integer and used as the variable id. With no
        // parameters the answer is empty.
        const auto it = params.empty() ? facility.end() : facility.find(params[0].integer());
        if (it != facility.end()) r.rows.push_back(it->second);
        return r;
    }

private:
    // A reference to the fixture's member, so the fixture must outlive every connection, including
    // those made later through the result gatherer's factory.
    FacilityDbs& dbs_;
};

// Records each box and answers OK at once, so code that shows a box never waits for a person.
struct RecordingBoxes : IMessageBoxPresenter {
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        shown.push_back({prompt, style, title.value_or("")});
        return MsgBox::IdOk;
    }
    struct Box {
        std::string prompt;
        int style;
        std::string title;
    };
    std::vector<Box> shown;
};

// TargetDbFixture set the message boxes silent, so the constructor turns that off and installs the
// recorder. The three settings give the connection type, provider and source the picker uses to
// build its connection string. A test that writes another type (7) gets the initialisation box
// instead.
struct VariablePickerListTest : TargetDbFixture, ::testing::Test {
    VariablePickerListTest() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
    }
    // Each call makes a fresh connection over the same dbs. The lambda captures this, so pickers
    // and gatherers must not outlive the fixture.
    DbConnectionFactory Factory() {
        return [this] { return std::make_unique<FacilityConnection>(dbs); };
    }
    // A gatherer holding the given variables, with the facilities' names.
    std::unique_ptr<CommonVarGatherer> Gatherer(const std::vector<std::pair<std::string, std::int32_t>>& vars) {
        // Gatherers get the same factory, so a Picker built from pw alone still reads the scripted
        // databases through the gatherer's connections.
        auto g = std::make_unique<CommonVarGatherer>(pw, Factory());
        for (const auto& [f, id] : vars) g->ADHOCAddVariable(f, id);
        // Display names per facility id. These fill column 2 and the facility box, and the filter
        // searches them ("south" matches South Plant).
        g->FacilID2FacilNameHash.setItem("WTP1", "North Plant");
        g->FacilID2FacilNameHash.setItem("WTP2", "South Plant");
        g->FacilID2FacilNameHash.setItem("WTP3", "East Plant");
        return g;
    }
    // The rows' cells of one column, in list order.
    std::vector<std::string> Column(const Picker& p, int c) const {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < p.Rows().size(); ++r) out.push_back(p.Cell(r, c));
        return out;
    }
    // Variable ids of the rows the filter left visible.
    std::vector<std::string> Shown(const Picker& p) const {
        std::vector<std::string> out;
        for (const auto& row : p.Rows()) {
            if (!row.hidden) out.push_back(row.cells[Picker::VarIdColumn]);
        }
        return out;
    }
    // Variable ids of selected rows, hidden or not, so a hidden row that was selected anyway still
    // shows up here.
    std::vector<std::string> Selected(const Picker& p) const {
        std::vector<std::string> out;
        for (const auto& row : p.Rows()) {
            if (row.selected) out.push_back(row.cells[Picker::VarIdColumn]);
        }
        return out;
    }

    FacilityDbs dbs;
    RecordingBoxes boxes;
};

// HeaderTexts are the captions, and ColumnNames are what ColumnIndex matches without regard to
// case ("stat" gives 8, "VAR #" gives 3). "Dec Pl" is only the caption of column 13, so it gives
// -1.
TEST_F(VariablePickerListTest, ColumnsAndTheirNames) {
    EXPECT_STREQ(Picker::HeaderTexts[3], " Var #");
    EXPECT_STREQ(Picker::HeaderTexts[5], " Var Name");
    EXPECT_STREQ(Picker::HeaderTexts[6], " Units");
    EXPECT_STREQ(Picker::HeaderTexts[7], "Scada Tag");
    EXPECT_STREQ(Picker::HeaderTexts[13], "Dec Pl");
    EXPECT_STREQ(Picker::ColumnNames[8], "Stat");
    EXPECT_EQ(Picker::ColumnIndex("stat"), 8);
    EXPECT_EQ(Picker::ColumnIndex("VAR #"), 3);
    EXPECT_EQ(Picker::ColumnIndex("DecPlaces"), 13);
    EXPECT_EQ(Picker::ColumnIndex("Dec Pl"), -1);
}

// Variables are added out of order and with "wtp2" in lower case. The list still shows WTP2 and
// opens catalog "WTP2".
TEST_F(VariablePickerListTest, PreloadListsEveryVariableWithItsDetailsSortedByFacilityAndNumber) {
    dbs.vars["WTP1"] = {
        {1001, Var(10, "Flow ten")},
        {1002, Var(9, "Flow nine")},
        {1003,
         {I(2), T("Pump hours"), T("P"), Null(), I(9999), T("Run time"), T("P101_RUN"), T("TIMEGT(0.5)"),
          LooseValue(0.0166666666666667), I(120)}},
    };
    dbs.vars["WTP2"] = {
        {2001, {I(1), T("Chlorine"), T("T"), T("mg/L"), Null(), Null(), Null(), Null(), Null(), Null()}}};
    auto g = Gatherer({{"wtp2", 2001}, {"WTP1", 1001}, {"WTP1", 1002}, {"WTP1", 1003}});
    Picker p(pw);  // the gatherer's connections
    p.PreLoadVariables(*g);

    EXPECT_EQ(Column(p, 0), (std::vector<std::string>{"WTP1", "WTP1", "WTP1", "WTP2"}));
    // Within WTP1 the order follows the var number in column 3, compared as numbers: 1003 (2),
    // 1002 (9), 1001 (10). As text, 10 would sort before 9.
    EXPECT_EQ(Column(p, 1), (std::vector<std::string>{"1003", "1002", "1001", "2001"})) << "numbers, 9 before 10";
    // Type "P" shows as "Day" and "Parameter". Decimal places 9999 show as "Not Fixed". Column 4
    // holds LOCID 120, and the scale factor keeps its full digits.
    const std::array<std::string, 14> pump{"WTP1",       "1003",     "North Plant",        "2",           "120",
                                           "Pump hours", "",         "P101_RUN",           "TIMEGT(0.5)", "Day",
                                           "Parameter",  "Run time", "0.0166666666666667", "Not Fixed"};
    EXPECT_EQ(p.Rows()[0].cells, pump);
    // Nulls: empty texts, no decimal places as "0", no scale factor as 1.
    const std::array<std::string, 14> chlorine{"WTP2", "2001", "South Plant",    "1", "",  "Chlorine", "mg/L", "",
                                               "",     "Day",  "Text Parameter", "",  "1", "0"};
    EXPECT_EQ(p.Rows()[3].cells, chlorine);
    EXPECT_EQ(p.Rows()[1].cells[9], "Hour");

    // The facility box: "All", then each facility with variables.
    ASSERT_EQ(p.FacilityEntries().size(), 3u);
    EXPECT_EQ(p.FacilityEntries()[0], "All");
    EXPECT_EQ(std::set<std::string>(p.FacilityEntries().begin() + 1, p.FacilityEntries().end()),
              (std::set<std::string>{"North Plant", "South Plant"}));

    // One connection per facility; the id is bound.
    EXPECT_EQ(dbs.opens["WTP1"], 1);
    EXPECT_EQ(dbs.opens["WTP2"], 1);
    ASSERT_FALSE(dbs.queries.empty());
    EXPECT_EQ(dbs.queries[0].first,
              "select varnum,name,vartype,units,decplaces,description,scadatag,statistic,scalefactor,LOCID "
              "FROM VarDesc where varid=?");
    // The id travels as a bound integer parameter, not as text in the statement.
    EXPECT_TRUE(dbs.queries[0].second.at(0).isInteger());

    // Log lines are matched as the picker writes them, spelling included.
    EXPECT_TRUE(Logged("Loading WTP1 1001 to browser list"));
    EXPECT_TRUE(Logged("Loaded thisfacilId WTP2   thisVarID2001"));
    EXPECT_TRUE(Logged("PopFields - Adding record 2 120 Pump hours"));
    EXPECT_TRUE(Logged("PerLoadVariables Complete"));
    // Preloading leaves columns 0 and 3 marked ascending. This is why the first header click on
    // "Var #" in HeaderClicksSortByTheColumnThenByFacility sorts descending.
    EXPECT_EQ(p.ColumnSortOrder(0), Picker::SortOrder::Ascending);
    EXPECT_EQ(p.ColumnSortOrder(3), Picker::SortOrder::Ascending);
    EXPECT_TRUE(boxes.shown.empty());
}

// A line per variable goes to the session log whatever the verbosity, but to
// the activity list (and so the status bar) only at the verbosity of the
// other row details.
TEST_F(VariablePickerListTest, TheLinePerVariableStaysOutOfTheActivityListBelowTheDetailVerbosity) {
    dbs.vars["WTP1"] = {{1001, Var(10, "Flow ten")}};
    // At 0 and 8 the per-variable line reaches only the session log. At 9 it reaches the activity
    // list too, as does a row detail such as "Col 0 is WTP1".
    for (int verbosity : {0, 8, 9}) {
        pw.gLog.Verbosity(verbosity);
        // The activity list is cleared and the log length noted, so each pass looks only at its
        // own output.
        activity.lines.clear();
        const std::size_t logged = LogText().size();
        auto g = Gatherer({{"WTP1", 1001}});
        Picker p(pw);
        p.PreLoadVariables(*g);
        ASSERT_EQ(p.Rows().size(), 1u);
        const std::string line = "Loaded thisfacilId WTP1   thisVarID1001";
        // The search starts at the length noted before this pass, so a line from an earlier pass
        // cannot satisfy it.
        EXPECT_NE(LogText().find(" : " + line + "\r\n", logged), std::string::npos) << verbosity;
        EXPECT_EQ(activity.Has(line), verbosity >= 9) << verbosity;
        EXPECT_EQ(activity.Has("Col 0 is WTP1"), verbosity >= 9) << verbosity;
    }
}

// With no variables, the list and the facility box hold only what needs no database: no rows, and
// just "All".
TEST_F(VariablePickerListTest, AGathererWithoutVariablesGivesAnEmptyListAndAnEmptyResult) {
    auto g = Gatherer({});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    EXPECT_TRUE(p.Rows().empty());
    EXPECT_EQ(p.FacilityEntries(), std::vector<std::string>{"All"});
    p.SelectAll();
    // SelectAll over no rows still yields a gatherer, with no variables and already at its end
    // after MoveFirst.
    const auto r = p.resultVarGatherer();
    EXPECT_EQ(r->TotalVariable(), 0);
    r->MoveFirst();
    EXPECT_TRUE(r->EOF_Facility());
}

// A facility whose catalogue cannot be opened leaves its rows empty, its
// name included, whether a facility before it was opened or not; the
// facility after it is read.
TEST_F(VariablePickerListTest, RowsOfAnUnreachableFacilityStayEmpty) {
    dbs.vars["WTP1"] = {{1001, Var(1, "North flow")}};
    dbs.vars["WTP2"] = {{2001, Var(1, "South flow")}};
    dbs.vars["WTP3"] = {{3001, Var(1, "East flow")}};
    // Only the middle facility fails. Rows are read in the gatherer's order (WTP3, WTP2, WTP1) and
    // then sorted, so WTP2 sits between two readable facilities either way.
    dbs.unreachable = {"WTP2"};
    auto g = Gatherer({{"WTP3", 3001}, {"WTP2", 2001}, {"WTP1", 1001}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    // Filled again, now in the sorted order: WTP2 comes after an opened WTP1.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Column(p, 2), (std::vector<std::string>{"North Plant", "", "East Plant"})) << pass;
        EXPECT_EQ(Column(p, 5), (std::vector<std::string>{"North flow", "", "East flow"})) << pass;
        p.PopFields();
    }
    // An unopenable facility shows no box and does not reach the error path that logs "Error in
    // CommonPickVariable".
    EXPECT_TRUE(boxes.shown.empty()) << "silent";
    EXPECT_EQ(LogText().find("Error in CommonPickVariable"), std::string::npos);
}

TEST_F(VariablePickerListTest, AnUnusableConnectionSettingShowsItsBoxAndLeavesTheDetailsEmpty) {
    // A connection type the picker cannot use. Each facility shows one exclamation box and gets
    // empty name and details, but keeps its row.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "7");
    dbs.vars["WTP1"] = {{1001, Var(1, "North flow")}, {1002, Var(2, "North level")}};
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP2", 2001}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    ASSERT_EQ(p.Rows().size(), 3u);
    for (const auto& row : p.Rows()) EXPECT_EQ(row.cells[2] + row.cells[5], "");
    ASSERT_EQ(boxes.shown.size(), 2u) << "one per facility";
    EXPECT_EQ(boxes.shown[0].prompt, "Unable to init Korvan Velm Connection Manager");
    EXPECT_EQ(boxes.shown[0].style, MsgBox::Exclamation);
    // The facility box still has "All" and both facility names, even though the rows' name cells
    // are empty.
    EXPECT_EQ(p.FacilityEntries().size(), 3u);
}

TEST_F(VariablePickerListTest, AVariableThatCannotBeReadIsLoggedAndKeepsEmptyDetails) {
    // A null var number makes reading the row fail. The log records the error number 94 and
    // "Invalid use of Null". Id 1002 has no row at all, so its details stay empty too.
    VarRow noNumber = Var(1, "Broken");
    noNumber[0] = Null();
    dbs.vars["WTP1"] = {{1001, noNumber}, {1003, Var(3, "Fine")}};  // 1002 has no row
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP1", 1003}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    EXPECT_NE(LogText().find(" : Error in CommonPickVariable: 94\r\nInvalid use of Null\r\n"), std::string::npos)
        << LogText();
    // The rows that failed sort first (empty numbers); the facility name is set before the read.
    EXPECT_EQ(Column(p, 1), (std::vector<std::string>{"1001", "1002", "1003"}));
    EXPECT_EQ(Column(p, 2), (std::vector<std::string>{"North Plant", "North Plant", "North Plant"}));
    EXPECT_EQ(Column(p, 5), (std::vector<std::string>{"", "", "Fine"}));
}

TEST_F(VariablePickerListTest, FilterByFacilityAndSearch) {
    dbs.vars["WTP1"] = {{1001, Var(1, "Influent flow")}, {1002, Var(2, "Level")}};
    dbs.vars["WTP2"] = {{2001, Var(1, "Turbidity")}, {2002, Var(2, "Pressure")}};
    // Index 5 of a VarRow is the description, which the search covers.
    dbs.vars["WTP1"][1002][5] = T("Wet well abc");  // description
    // Decimal places 9999 show as "Not Fixed", which the "Not Fixed" case shows is not searched.
    dbs.vars["WTP2"][2002][4] = I(9999);            // "Not Fixed", not searched
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP2", 2001}, {"WTP2", 2002}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    ASSERT_EQ(Column(p, 1), (std::vector<std::string>{"1001", "1002", "2001", "2002"}));

    struct Case {
        const char* search;
        const char* facility;
        std::vector<std::string> shown;
    } cases[] = {
        {"Search", "All", {"1001", "1002", "2001", "2002"}},  // the placeholder searches nothing
        {"", "aLL", {"1001", "1002", "2001", "2002"}},
        {"abc", "All", {"1002"}},            // the description, without regard to case
        {"south", "ALL", {"2001", "2002"}},  // the facility name is searched
        {"search", "All", {}},               // typed text, even the placeholder's word
        {"Not Fixed", "All", {}},            // the decimal places are not searched
        {"WTP", "All", {}},                  // nor the facility id
        {"2001", "All", {}},                 // nor the variable id
        {"tag", "All", {"1001", "1002", "2001", "2002"}},
        {"Search", "north plant", {"1001", "1002"}},
        {"Search", "plant", {"1001", "1002", "2001", "2002"}},  // contained, not equal
        {"flow", "South Plant", {}},
        {"Search", "", {"1001", "1002", "2001", "2002"}},
    };
    // Each case first resets to the placeholder with every row selected, so the rows expected to
    // be shown are also the rows expected to stay selected.
    for (const auto& c : cases) {
        p.ApplyFilter("Search", "All");
        p.SelectAll();
        p.ApplyFilter(c.search, c.facility);
        EXPECT_EQ(Shown(p), c.shown) << c.search << " / " << c.facility;
        EXPECT_EQ(Selected(p), c.shown) << "hidden rows are deselected, shown ones keep their selection";
    }
}

TEST_F(VariablePickerListTest, SelectionFollowsTheFilter) {
    dbs.vars["WTP1"] = {{1001, Var(1, "Flow")}, {1002, Var(2, "Level")}};
    dbs.vars["WTP2"] = {{2001, Var(1, "Flow")}};
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP2", 2001}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    // SetSelected reports whether the row exists. Index 3 is past the three rows, so it returns
    // false.
    EXPECT_TRUE(p.SetSelected(1, true));
    EXPECT_FALSE(p.SetSelected(3, true));
    // "flow" hides 1002, the only selected row, so no row is left selected.
    p.ApplyFilter("flow", "All");
    EXPECT_EQ(Selected(p), std::vector<std::string>{});  // 1002 was hidden
    p.SelectAll();
    EXPECT_EQ(Selected(p), (std::vector<std::string>{"1001", "2001"}));
    p.ApplyFilter("Search", "All");
    EXPECT_EQ(Selected(p), (std::vector<std::string>{"1001", "2001"})) << "showing a row does not select it";
    p.SelectNone();
    EXPECT_TRUE(Selected(p).empty());
}

TEST_F(VariablePickerListTest, HeaderClicksSortByTheColumnThenByFacility) {
    dbs.vars["WTP1"] = {{1001, Var(10, "b flow")}, {1002, Var(9, "A level")}, {1003, Var(100, "c")}};
    dbs.vars["WTP2"] = {{2001, Var(9, "a flow")}, {2002, Var(1, "Z")}};
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP1", 1003}, {"WTP2", 2001}, {"WTP2", 2002}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    // The preload order for these rows is WTP1 by var number 9, 10, 100, then WTP2 by 1, 9.
    ASSERT_EQ(Column(p, 1), (std::vector<std::string>{"1002", "1001", "1003", "2002", "2001"}));

    struct Step {
        int column;
        std::vector<std::string> ids;
    } steps[] = {
        // "Var #" was ascending from the fill: the first click turns it.
        {3, {"1003", "1001", "1002", "2001", "2002"}},  // 100, 10, 9 (WTP1 before WTP2), 9, 1
        {3, {"2002", "1002", "2001", "1001", "1003"}},  // ascending again, numbers compared as numbers
        {5, {"2001", "1002", "1001", "1003", "2002"}},  // names without regard to case
        {5, {"2002", "1003", "1001", "1002", "2001"}},
        // Column 0 was ascending: now descending and the only key, ties in their order.
        {0, {"2002", "2001", "1003", "1001", "1002"}},
        {0, {"1003", "1001", "1002", "2002", "2001"}},
    };
    for (const auto& s : steps) {
        // A click on an already ordered column reverses it. Ties in the clicked column fall back
        // to facility, so for 9 in step one WTP1's 1002 comes before WTP2's 2001.
        p.HeaderClick(s.column);
        EXPECT_EQ(Column(p, 1), s.ids) << "column " << s.column;
    }
    // Clicking column 0 cleared the other columns' orders, so this click on 5 starts ascending
    // again and column 3 has none.
    p.HeaderClick(5);
    EXPECT_EQ(p.ColumnSortOrder(5), Picker::SortOrder::Ascending) << "lost its order when column 0 was clicked";
    EXPECT_EQ(p.ColumnSortOrder(0), Picker::SortOrder::Ascending);
    EXPECT_EQ(p.ColumnSortOrder(3), Picker::SortOrder::None);
    // 14 and -1 are outside the 14 columns. Both clicks are ignored, leaving every order as it
    // was.
    p.HeaderClick(14);  // no such column
    p.HeaderClick(-1);
    EXPECT_EQ(p.ColumnSortOrder(5), Picker::SortOrder::Ascending);
}

// Mixed cells (numbers, texts and empty ones) sort into one consistent
// order: empty, numbers by value, then texts.
TEST_F(VariablePickerListTest, MixedCellsSortConsistently) {
    // Units go in column 6 of the list. The values mix integers, a decimal, a negative, an empty
    // cell and texts of both cases.
    const char* units[] = {"10", "9", "1A", "", "b", "A", "2.5", "-1"};
    std::vector<std::pair<std::string, std::int32_t>> vars;
    for (std::int32_t i = 0; i < 8; ++i) {
        VarRow r = Var(i, "v");
        r[3] = T(units[i]);
        dbs.vars["WTP1"][1000 + i] = r;
        vars.push_back({"WTP1", 1000 + i});
    }
    auto g = Gatherer(vars);
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    // Column 6 had no order from the preload, so the first click sorts ascending: empty, then
    // numbers by value (-1, 2.5, 9, 10), then texts without regard to case ("1A", "A", "b"). The
    // second click reverses the whole order.
    p.HeaderClick(6);
    EXPECT_EQ(Column(p, 6), (std::vector<std::string>{"", "-1", "2.5", "9", "10", "1A", "A", "b"}));
    p.HeaderClick(6);
    EXPECT_EQ(Column(p, 6), (std::vector<std::string>{"b", "A", "1A", "10", "9", "2.5", "-1", ""}));
}

TEST_F(VariablePickerListTest, TheResultHoldsTheSelectedVariablesAndTheKeptCollectorInformation) {
    dbs.vars["WTP1"] = {{1001, Var(2, "a")}, {1002, Var(1, "b")}};
    dbs.vars["WTP2"] = {{2001, Var(1, "c")}};
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP2", 2001}});
    g->CollectorID = 101;
    g->CollectorName = "SCADA CSV collector";
    g->CollectorTimeZoneOffset = 600;
    g->CollectorWriteAsUser = "SCADA_IMPORT";
    // A lock date gives the last-run object content, though the check is on identity: the result
    // holds the same object.
    g->LookupLastRun->SetLockDate("WTP1", DateTime::fromParts(2024, 1, 1));
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    ASSERT_EQ(Column(p, 1), (std::vector<std::string>{"1002", "1001", "2001"}));

    // Nothing selected yet, so the result has no variables.
    const auto none = p.resultVarGatherer();
    EXPECT_EQ(none->TotalVariable(), 0);

    p.SetSelected(0, true);
    p.SetSelected(2, true);
    // The facility filter "North" is contained in "North Plant" only, so the WTP2 row at index 2
    // is hidden and loses its selection.
    p.ApplyFilter("Search", "North");  // hides the selected WTP2 row, which deselects it
    // Selecting a hidden row directly is allowed, and the result includes it.
    p.SetSelected(2, true);            // a hidden row selected anyway still counts
    // Descending by var number puts 1001 (2) before 1002 (1). The result here is sorted before
    // comparing, so only membership is checked.
    p.HeaderClick(3);                  // descending: 1001 before 1002
    const auto r = p.resultVarGatherer();
    EXPECT_EQ(r->TotalVariable(), 2);
    r->MoveFirst();
    std::vector<std::string> got;
    for (; !r->EOF_Facility(); r->MoveNext_Facility()) {
        for (; !r->EOF_Variable(); r->MoveNext_Variable())
            got.push_back(r->Current_Facility() + " " + std::to_string(r->Current_Variable()));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"WTP1 1002", "WTP2 2001"}));
    EXPECT_EQ(r->FacilID2FacilNameHash.item("WTP2"), "South Plant");
    EXPECT_EQ(r->LookupLastRun, g->LookupLastRun) << "the same last-run object";
    EXPECT_EQ(r->CollectorID, 101);
    EXPECT_EQ(r->CollectorName, "SCADA CSV collector");
    EXPECT_EQ(r->CollectorTimeZoneOffset, 600);
    EXPECT_EQ(r->CollectorWriteAsUser, "SCADA_IMPORT");
    // The result gatherer carries the picker's factory: calling it makes a FacilityConnection.
    EXPECT_NE(dynamic_cast<FacilityConnection*>(r->connectionFactory()().get()), nullptr) << "the picker's connections";
}

TEST_F(VariablePickerListTest, SelectedRowsKeepTheirListOrderInTheResult) {
    dbs.vars["WTP1"] = {{1001, Var(1, "a")}, {1002, Var(2, "b")}, {1003, Var(3, "c")}};
    auto g = Gatherer({{"WTP1", 1001}, {"WTP1", 1002}, {"WTP1", 1003}});
    Picker p(pw, Factory());
    p.PreLoadVariables(*g);
    // Descending by number gives 1003, 1002, 1001. The result keeps this list order, not the order
    // the variables were added.
    p.HeaderClick(3);  // descending by number
    p.SelectAll();
    const auto r = p.resultVarGatherer();
    r->MoveFirst();
    std::vector<std::int32_t> ids;
    for (; !r->EOF_Variable(); r->MoveNext_Variable()) ids.push_back(r->Current_Variable());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1003, 1002, 1001}));
}

}  // namespace
