/*
 * Drives the variable picker dialog through real widget events over a VariablePickerList preloaded
 * from two scripted catalogues. The checks cover facility filtering, the delayed search on Timer1,
 * keeping the table's selection and the list's in step, sorting by header clicks, and the modal
 * import and cancel paths. The fixture feeds a CommonVarGatherer with one ad hoc variable per
 * catalogue row and names the facilities. It then preloads the list through a FacilityConnection
 * factory and shows the dialog. FacilityConnection answers each query from the catalogue named in
 * its connection string, using the first parameter as the variable id. Helpers read ids from the
 * table or from the list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "targetdb/CommonVarGatherer.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"
#include "targetdb/VariablePickerList.h"
#include "ui/CommonPickVariable.h"
#include "ui/GuiTestSupport.h"

// The variable picker's window over a list preloaded from scripted facility
// databases, driven through its controls.
namespace {

// Short builders for text and integer cells of a scripted row.
LooseValue T(const char* s) { return LooseValue(std::string(s)); }
LooseValue I(std::int32_t i) { return LooseValue(i); }

// varnum, name, vartype, units, decplaces, description, scadatag, statistic, scalefactor, LOCID
using VarRow = std::vector<LooseValue>;
// Builds a row in the column order listed above; only the number, name and description differ
// between variables.
VarRow Var(std::int32_t num, const char* name, const char* description) {
    return {I(num), T(name), T("H"), T("L/s"), I(2), T(description), T("TAG"), T("AVERAGE"), LooseValue(1.0), I(7)};
}

// Each catalogue's VarDesc rows by variable id.
using Catalogues = std::map<std::string, std::map<std::int32_t, VarRow>>;

// Serves each facility's variables from an in-memory map keyed by catalogue name, instead of a
// database.
class FacilityConnection : public FakeDbConnection {
public:
    explicit FacilityConnection(const Catalogues& catalogues) : catalogues_(catalogues) {}
    DbRows Query(const std::string& sql, const std::vector<DbValue>& params) override {
        // The base class still handles the call first, and its result is then replaced with the
        // scripted one.
        FakeDbConnection::Query(sql, params);
        DbRows r;
        const std::string& s = ConnectionString();
        // 16 is the length of "Initial Catalog=". The catalogue name runs from there to the next
        // ';', so "…;Initial Catalog=WTP2;…" selects "WTP2".
        const auto at = s.find("Initial Catalog=") + 16;
        const auto catalogue = catalogues_.find(s.substr(at, s.find(';', at) - at));
        // An unknown catalogue or a query without parameters returns no rows.
        if (catalogue == catalogues_.end() || params.empty()) return r;
        // The first parameter is read as the variable id. A match returns that single row, and no
        // match returns an empty result.
        const auto row = catalogue->second.find(params[0].integer());
        if (row != catalogue->second.end()) r.rows.push_back(row->second);
        return r;
    }

private:
    // A reference, so the catalogues must outlive every connection. The fixture declares
    // catalogues before list and dialog, so it is destroyed after them.
    const Catalogues& catalogues_;
};

struct PickVariableWindow : TargetDbFixture, ::testing::Test {
    PickVariableWindow() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        // Message boxes are allowed through, so they reach the recording presenter instead of
        // being suppressed.
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        // Three variables in WTP1 and two in WTP2, five rows in all. Variable numbers 1 and 2
        // occur in both catalogues, which the sort test relies on.
        catalogues["WTP1"] = {{1001, Var(1, "Influent flow", "Raw water")},
                              {1002, Var(2, "Pump 1 run hours", "Abc pump station")},
                              {1003, Var(3, "Chlorine", "Dosed")}};
        catalogues["WTP2"] = {{2001, Var(1, "Pump 2 run hours", "High lift")}, {2002, Var(2, "Turbidity", "Filtered")}};
        // The factory captures this, so each connection reads the fixture's catalogues at query
        // time.
        DbConnectionFactory factory = [this] { return std::make_unique<FacilityConnection>(catalogues); };
        CommonVarGatherer g(pw, factory);
        for (const auto& [facility, vars] : catalogues) {
            // One ad hoc variable per catalogue row, five calls in all.
            for (const auto& [id, row] : vars) g.ADHOCAddVariable(facility, id);
        }
        // These names, not the ids, are what the facility combo offers.
        g.FacilID2FacilNameHash.setItem("WTP1", "North Plant");
        g.FacilID2FacilNameHash.setItem("WTP2", "South Plant");
        list = std::make_unique<VariablePickerList>(pw, factory);
        list->PreLoadVariables(g);
        // The dialog is built over the already preloaded list.
        dialog = std::make_unique<CommonPickVariable>(*list);
        dialog->show();
    }
    // The variable ids of the rows the table shows, top to bottom.
    std::vector<std::string> ShownIds() const {
        std::vector<std::string> ids;
        QTableWidget* t = dialog->lpVars();
        for (int r = 0; r < t->rowCount(); ++r) {
            if (!t->isRowHidden(r)) ids.push_back(t->item(r, VariablePickerList::VarIdColumn)->text().toStdString());
        }
        return ids;
    }
    // Reads the selection from the table's selection model, the widget's side of the pair.
    std::vector<std::string> TableSelectedIds() const {
        std::vector<std::string> ids;
        QTableWidget* t = dialog->lpVars();
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->selectionModel()->isRowSelected(r, QModelIndex()))
                ids.push_back(t->item(r, VariablePickerList::VarIdColumn)->text().toStdString());
        }
        return ids;
    }
    // Reads the selection from the list's own row flags, the model's side of the pair.
    std::vector<std::string> ListSelectedIds() const {
        std::vector<std::string> ids;
        for (const auto& row : list->Rows()) {
            if (row.selected) ids.push_back(row.cells[VariablePickerList::VarIdColumn]);
        }
        return ids;
    }
    // Position of the id in the list's rows, or -1 if absent. Tests use it as a table row index.
    int RowOf(const std::string& varId) const {
        for (std::size_t r = 0; r < list->Rows().size(); ++r) {
            if (list->Rows()[r].cells[VariablePickerList::VarIdColumn] == varId) return static_cast<int>(r);
        }
        return -1;
    }
    // Clicks the middle of the section in viewport coordinates, so the header's own click handling
    // does the sorting.
    void ClickHeader(int column) {
        QHeaderView* header = dialog->lpVars()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Puts the cursor into the search box, as a click does.
    void FocusSearch() {
        // Focus can only land on an active window, so activation is awaited before focus is set.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        dialog->txtSearch()->setFocus(Qt::MouseFocusReason);
        // Polls for up to 5000 ms until the focus change has been delivered.
        ASSERT_TRUE(WaitUntil([this] { return dialog->txtSearch()->hasFocus(); }, 5000));
    }

    Catalogues catalogues;
    RecordingPresenter boxes;
    std::unique_ptr<VariablePickerList> list;
    std::unique_ptr<CommonPickVariable> dialog;
};

TEST_F(PickVariableWindow, ShowsThePreloadedRowsWithTheirFacilitiesAndToolbar) {
    EXPECT_EQ(dialog->windowTitle(), "Pick Korvan Velm Variables to Import Into");
    QTableWidget* t = dialog->lpVars();
    // 14 columns, each captioned from VariablePickerList::HeaderTexts, with every cell matching
    // list->Cell.
    ASSERT_EQ(t->columnCount(), 14);
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(t->horizontalHeaderItem(c)->text(), QString::fromLatin1(VariablePickerList::HeaderTexts[c]));
    ASSERT_EQ(t->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 14; ++c) EXPECT_EQ(t->item(r, c)->text().toStdString(), list->Cell(r, c));
    }
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1001", "1002", "1003", "2001", "2002"}));
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::ExtendedSelection);

    QStringList facilities;
    for (int i = 0; i < dialog->cboFacility()->count(); ++i) facilities << dialog->cboFacility()->itemText(i);
    EXPECT_EQ(facilities, (QStringList{"All", "North Plant", "South Plant"}));
    EXPECT_EQ(dialog->cboFacility()->currentText(), "All");

    EXPECT_EQ(dialog->txtSearch()->text(), "Search");
    // The placeholder "Search" is drawn in grey; typed text is drawn in black.
    EXPECT_EQ(dialog->txtSearch()->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    // A single-shot 600 ms timer that stays idle until a key is typed.
    EXPECT_EQ(dialog->Timer1()->interval(), 600);
    EXPECT_TRUE(dialog->Timer1()->isSingleShot());
    EXPECT_FALSE(dialog->Timer1()->isActive());

    struct Button {
        const char* key;
        const char* caption;
        const char* tip;
    };
    const std::vector<Button> buttons = {{"wizard", "Import", "Start Import for selected variables"},
                                         {"addall", "Select All", "Selects All Variables"},
                                         {"removeall", "Select None", "Selects No Variables"},
                                         {"help", "Help", "Help"},
                                         {"cancel", "Cancel", "Cancels Import"}};
    const QList<QAction*> bar = dialog->myToolBar()->actions();
    ASSERT_EQ(bar.size(), static_cast<int>(buttons.size()));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QAction* a = bar[static_cast<int>(i)];
        EXPECT_EQ(a->objectName(), buttons[i].key);
        EXPECT_EQ(a->text(), buttons[i].caption);
        EXPECT_EQ(a->toolTip(), buttons[i].tip);
        EXPECT_FALSE(a->icon().isNull()) << buttons[i].key;
    }
    // The status bar shows the total, the shown count and the selected count.
    EXPECT_EQ(dialog->StatusBar1()->currentMessage(), "5 variable(s), 5 shown, 0 selected");
}

// Choosing a facility filters at once; the search waits until 600 ms after
// the last key, then searches every detail column.
TEST_F(PickVariableWindow, FiltersByFacilityAtOnceAndBySearchAfterTheLastKey) {
    // The facility filter applies without waiting for the timer.
    ChooseEntry(dialog->cboFacility(), "South Plant");
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"2001", "2002"}));
    ChooseEntry(dialog->cboFacility(), "All");
    EXPECT_EQ(ShownIds().size(), 5u);

    FocusSearch();
    EXPECT_EQ(dialog->txtSearch()->text(), "") << "focus empties the placeholder";
    EXPECT_EQ(dialog->txtSearch()->palette().color(QPalette::Text), QColor(Qt::black));
    QTest::keyClicks(dialog->txtSearch(), "PUMP");
    // Each key starts the single-shot timer, and the rows stay unfiltered until it fires.
    EXPECT_TRUE(dialog->Timer1()->isActive());
    EXPECT_EQ(ShownIds().size(), 5u) << "not before the timer fires";
    QTest::qWait(300);
    // After 300 ms the timer is still running unless the machine stalled. One more key then
    // restarts it, leaving more than 450 of its 600 ms.
    if (dialog->Timer1()->isActive()) {  // unless the machine was too slow to tell
        QTest::keyClick(dialog->txtSearch(), Qt::Key_Space);
        EXPECT_GT(dialog->Timer1()->remainingTime(), 450) << "another key starts the wait again";
        EXPECT_EQ(ShownIds().size(), 5u);
    } else {
        // If the timer had already fired, the key is still sent so the search text is the same in
        // both branches.
        QTest::keyClick(dialog->txtSearch(), Qt::Key_Space);
    }
    ASSERT_TRUE(WaitUntil([this] { return ShownIds().size() < 5; }, 5000));
    // The text searched is "PUMP " with the trailing space, matched without regard to case. It
    // hits "Pump 1 run hours" and "Abc pump station" in 1002, and "Pump 2 run hours" in 2001.
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1002", "2001"}));  // names, and "Abc pump station"
    EXPECT_FALSE(dialog->Timer1()->isActive());

    // The search and the facility filter together; the search ignores case.
    ChooseEntry(dialog->cboFacility(), "North Plant");
    // The facility filter and the search apply together, so only North Plant's match remains.
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1002"}));
    dialog->txtSearch()->clear();
    // "abc" matches the description "Abc pump station", which shows that case is ignored.
    QTest::keyClicks(dialog->txtSearch(), "abc");
    ASSERT_TRUE(WaitUntil([this] { return !dialog->Timer1()->isActive(); }, 5000));
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1002"}));
}

TEST_F(PickVariableWindow, TheClearButtonPutsBackThePlaceholderAndFiltersAgain) {
    ChooseEntry(dialog->cboFacility(), "North Plant");
    FocusSearch();
    QTest::keyClicks(dialog->txtSearch(), "chlorine");
    // "chlorine" matches only variable 1003 within North Plant.
    ASSERT_TRUE(WaitUntil([this] { return ShownIds().size() == 1; }, 5000));

    // Clearing restores the grey placeholder and filters again at once, without waiting for the
    // timer.
    QTest::mouseClick(dialog->btnClearSearch(), Qt::LeftButton);
    EXPECT_EQ(dialog->txtSearch()->text(), "Search");
    EXPECT_EQ(dialog->txtSearch()->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(dialog->SearchShowsPlaceholder());
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1001", "1002", "1003"})) << "the facility filter stays";

    // The cursor stayed in the box: the next key starts a new search text,
    // in black. "Search" typed is cleared too, and searches nothing.
    QTest::keyClicks(dialog->txtSearch(), "Search");
    EXPECT_EQ(dialog->txtSearch()->text(), "Search");
    EXPECT_EQ(dialog->txtSearch()->palette().color(QPalette::Text), QColor(Qt::black));
    // The text equals the placeholder, yet the flag is false: placeholder state is tracked
    // separately from the text.
    EXPECT_FALSE(dialog->SearchShowsPlaceholder());
    QTest::mouseClick(dialog->btnClearSearch(), Qt::LeftButton);
    EXPECT_TRUE(dialog->SearchShowsPlaceholder());
    EXPECT_EQ(ShownIds().size(), 3u);
}

// The table's selection and the list's stay the same, whichever side changes.
TEST_F(PickVariableWindow, SelectAllAfterAFilterSelectsOnlyTheShownRows) {
    ChooseEntry(dialog->cboFacility(), "South Plant");
    // Select All selects only the rows the South Plant filter leaves visible.
    dialog->Action("addall")->trigger();
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"2001", "2002"}));
    EXPECT_EQ(TableSelectedIds(), ListSelectedIds());
    EXPECT_EQ(dialog->StatusBar1()->currentMessage(), "5 variable(s), 2 shown, 2 selected");

    ChooseEntry(dialog->cboFacility(), "All");
    EXPECT_EQ(ShownIds().size(), 5u);
    // Rows shown again are not selected again.
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"2001", "2002"})) << "shown again, not selected";

    // The operator's own selection reaches the list; a filter drops hidden rows from it.
    QTableWidget* t = dialog->lpVars();
    // selectRow replaces the table's selection, and the list follows it.
    t->selectRow(RowOf("1001"));
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"1001"}));
    // Select with Rows adds 2002 to the existing selection instead of replacing it.
    t->selectionModel()->select(t->model()->index(RowOf("2002"), 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"1001", "2002"}));
    // Filtering to North Plant hides 2002 and drops it from both selections.
    ChooseEntry(dialog->cboFacility(), "North Plant");
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"1001"}));
    EXPECT_EQ(TableSelectedIds(), ListSelectedIds());

    // The table's own select-all (Ctrl+A) leaves the hidden rows out.
    t->selectAll();
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"1001", "1002", "1003"}));
    EXPECT_EQ(TableSelectedIds(), ListSelectedIds());

    // Select None clears both sides.
    dialog->Action("removeall")->trigger();
    EXPECT_TRUE(ListSelectedIds().empty());
    EXPECT_TRUE(TableSelectedIds().empty());
}

TEST_F(PickVariableWindow, HeaderClicksSortAndTheSelectionMovesWithItsRow) {
    dialog->lpVars()->selectRow(RowOf("2002"));
    const int name = VariablePickerList::ColumnIndex("Var Name");
    ClickHeader(name);
    // Sorted ascending by name: Chlorine, Influent flow, Pump 1, Pump 2, Turbidity. The selected
    // 2002 moves with its row.
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1003", "1001", "1002", "2001", "2002"}));
    EXPECT_EQ(dialog->lpVars()->item(0, name)->text(), "Chlorine");
    EXPECT_EQ(TableSelectedIds(), (std::vector<std::string>{"2002"}));
    EXPECT_EQ(dialog->lpVars()->horizontalHeader()->sortIndicatorSection(), name);
    EXPECT_EQ(dialog->lpVars()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(name);
    // A second click on the same header reverses the order, and the selection still follows 2002.
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"2002", "2001", "1002", "1001", "1003"}));
    EXPECT_EQ(dialog->lpVars()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(TableSelectedIds(), (std::vector<std::string>{"2002"}));
    EXPECT_EQ(ListSelectedIds(), (std::vector<std::string>{"2002"}));

    // Equal numbers: the facility decides, as second key.
    ClickHeader(VariablePickerList::VarNumColumn);
    // Variable numbers are 1,2,3 in WTP1 and 1,2 in WTP2. Equal numbers are ordered by facility,
    // so ids 1001 and 2001 come first.
    EXPECT_EQ(ShownIds(), (std::vector<std::string>{"1001", "2001", "1002", "2002", "1003"}));
}

TEST_F(PickVariableWindow, ImportWithNothingSelectedGivesAGathererWithoutVariables) {
    // Hidden so that exec can show it again as a modal dialog. WhenModalAppears then runs its
    // callback inside that modal loop.
    dialog->hide();  // shown again, modally
    WhenModalAppears([this](QWidget* modal) {
        EXPECT_EQ(modal, dialog.get());
        dialog->Action("wizard")->trigger();
    });
    // Import accepts the dialog even with nothing selected, and the result gatherer holds no
    // variables.
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog->WasCancelled());
    EXPECT_EQ(list->resultVarGatherer()->TotalVariable(), 0);
}

TEST_F(PickVariableWindow, ImportGivesTheSelectedVariables) {
    dialog->hide();
    WhenModalAppears([this](QWidget*) {
        ChooseEntry(dialog->cboFacility(), "North Plant");
        dialog->Action("addall")->trigger();
        dialog->Action("wizard")->trigger();
    });
    dialog->exec();
    EXPECT_FALSE(dialog->WasCancelled());
    const auto g = list->resultVarGatherer();
    // The three North Plant variables, all from one facility.
    EXPECT_EQ(g->TotalVariable(), 3);
    EXPECT_EQ(g->TotalFacility(), 1);
}

TEST_F(PickVariableWindow, CancelEscapeAndTheFrameCancel) {
    const std::vector<std::pair<const char*, std::function<void(CommonPickVariable&)>>> ways = {
        {"Cancel", [](CommonPickVariable& d) { d.Action("cancel")->trigger(); }},
        {"Escape", [](CommonPickVariable& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"frame", [](CommonPickVariable& d) { d.close(); }},
    };
    for (const auto& [way, act] : ways) {
        // A fresh dialog per route, with a row selected, so a cancel must reject even when there
        // is something to import.
        CommonPickVariable d(*list);
        d.lpVars()->selectRow(0);
        // Structured bindings cannot be captured directly before C++20, so act is re-bound by an
        // init-capture reference.
        WhenModalAppears([&d, &act = act](QWidget*) { act(d); });
        // Every route must end exec with Rejected, report WasCancelled and leave the dialog
        // hidden.
        EXPECT_EQ(d.exec(), QDialog::Rejected) << way;
        EXPECT_TRUE(d.WasCancelled()) << way;
        EXPECT_FALSE(d.isVisible()) << way;
    }
}

}  // namespace
