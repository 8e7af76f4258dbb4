/*
 * Builds the variable picker's rows from a gatherer and serves the dialog's filter, sort and
 * selection requests on them. PreLoadVariables must run first: it fills rows_, the facility box
 * entries, names_ and the gatherer's connection factory, then calls PopFields. PopFields opens
 * each facility's catalogue, reads every row's VarDesc record into the detail cells and applies
 * the default sort. ApplyFilter, HeaderClick and the select calls then change only the hidden,
 * selected and order state of those rows. resultVarGatherer turns the selected rows back into a
 * new gatherer that carries the kept names, last-run object and collector properties.
 */
#include "targetdb/VariablePickerList.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "import/VarTypeFunctions.h"
#include "platform/DbConnection.h"
#include "targetdb/CommonVarGatherer.h"

// The header texts of "Var #", "Var Name" and "Units" begin with a blank.
const std::array<const char*, VariablePickerList::ColumnCount> VariablePickerList::HeaderTexts = {
    "FacilID",   "varid",     "Facility",    " Var #", "Location Path", " Var Name",    " Units",
    "Scada Tag", "Statistic", "Track Every", "Type",   "Description",   "Scale Factor", "Dec Pl"};
// ColumnIndex looks names up in this table, so PopFields fills a detail cell by its name here
// rather than by position.
const std::array<const char*, VariablePickerList::ColumnCount> VariablePickerList::ColumnNames = {
    "facilid",  "varid", "Facility",   "Var #", "LocPath",     "Var Name", "Units",
    "ScadaTag", "Stat",  "TrackEvery", "Type",  "Description", "factor",   "DecPlaces"};

namespace {

// Null and empty values both give an empty text.
std::string TextOf(const LooseValue& v) { return v.isNull() || v.isEmpty() ? std::string() : v.toText(); }

// Throws for any non-numeric value, null included, and for a rounded value outside the 32-bit
// range. ReadVarRec catches both errors, so the whole record is lost.
std::int32_t WholeOf(const LooseValue& v) {
    if (!v.isNumeric()) throw ZepError(ZepErrors::InvalidUseOfNull, "Invalid use of Null");
    const double d = TextForms::RoundHalfEven(*v.toDouble());
    if (d < -2147483648.0 || d > 2147483647.0) throw ZepError(ZepErrors::Overflow, "Overflow");
    return static_cast<std::int32_t>(d);
}

// A variable id cell (always a whole number when the rows come from a
// gatherer); nothing for anything else.
std::optional<std::int32_t> VarIdOf(const std::string& cell) {
    // For example "12" gives 12, while "12.5" and "3000000000" give nothing.
    const auto n = TextForms::ParseNumber(cell);
    if (!n || *n < -2147483648.0 || *n > 2147483647.0 || *n != std::trunc(*n)) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

// Sort ranks: empty cells, then numbers, then other texts; keeping the
// ranks apart makes the mixed comparison a consistent order.
int RankOf(const std::string& cell, std::optional<double>& number) {
    // number is set only for rank 1, so CompareCells reads it only when both ranks are 1.
    if (cell.empty()) return 0;
    number = TextForms::ParseNumber(cell);
    return number ? 1 : 2;
}

// <0, 0 or >0 as a sorts before, with or after b (ascending).
int CompareCells(const std::string& a, const std::string& b) {
    std::optional<double> na, nb;
    const int ra = RankOf(a, na);
    const int rb = RankOf(b, nb);
    // For example "" sorts before "5", and "5" before "abc". "9" sorts before "10" because both
    // are compared as numbers.
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) return *na < *nb ? -1 : (*nb < *na ? 1 : 0);
    // Texts compare by their uppercase forms, so "abc" and "ABC" are equal and a stable sort keeps
    // their order.
    if (ra == 2) return TextForms::Upper(a).compare(TextForms::Upper(b));
    return 0;
}

// The caller passes both texts already uppercased, which makes the match ignore case.
bool Contains(const std::string& upperText, const std::string& upperNeedle) {
    return upperText.find(upperNeedle) != std::string::npos;
}

}  // namespace

// This is a linear search over the 14 names, so "stat" finds the "Stat" column.
int VariablePickerList::ColumnIndex(std::string_view name) {
    const std::string wanted = TextForms::Upper(name);
    for (int i = 0; i < ColumnCount; ++i) {
        if (TextForms::Upper(ColumnNames[static_cast<std::size_t>(i)]) == wanted) return i;
    }
    return -1;
}

VariablePickerList::VariablePickerList(ProcessWide& pw, DbConnectionFactory factory)
    : pw_(pw), factory_(std::move(factory)) {}

VariablePickerList::~VariablePickerList() = default;

// A factory given to the constructor wins. Without one, the loaded gatherer's factory is used, and
// without that, DefaultConnectionFactory supplies the ODBC one.
DbConnectionFactory VariablePickerList::ConnectionFactory() const {
    if (factory_) return factory_;
    return DefaultConnectionFactory(gathererFactory_);
}

void VariablePickerList::PreLoadVariables(CommonVarGatherer& gatherer) {
    rows_.clear();
    // The first entry is always "All". Each facility's display name is appended below, even for a
    // facility with no variables.
    facilityEntries_.assign(1, AllFacilities);
    orders_.fill(SortOrder::None);
    // This must be set before PopFields, because OpenFacility builds its connections through
    // ConnectionFactory.
    gathererFactory_ = gatherer.connectionFactory();

    gatherer.MoveFirst();
    while (!gatherer.EOF_Facility()) {
        const std::string facility = gatherer.Current_Facility();
        while (!gatherer.EOF_Variable()) {
            // The id is stored as text. VarIdOf turns it back into a number for the query and for
            // the result gatherer.
            const std::string varId = std::to_string(gatherer.Current_Variable());
            LogActivity(pw_, "Loading " + facility + " " + varId + " to browser list", 9);
            Row row;
            row.cells[FacilityColumn] = facility;
            row.cells[VarIdColumn] = varId;
            rows_.push_back(std::move(row));
            gatherer.MoveNext_Variable();
        }
        // The facility box shows display names, while the rows keep the facility id in column 0.
        facilityEntries_.push_back(gatherer.FacilID2FacilNameHash.item(facility));
        gatherer.MoveNext_Facility();
    }
    LogActivity(pw_, "Variable List Loaded", 9);

    // PopFields names the facilities from the gatherer's table.
    names_ = gatherer.FacilID2FacilNameHash;
    PopFields();
    LogActivity(pw_, "SavedPointer1 = aVarGatherer.FacilID2FacilNameHash complete", 9);
    lastRun_ = gatherer.LookupLastRun;
    // The result gatherer copies the collector properties from this private copy, so the gatherer
    // passed in need not outlive the list.
    collector_ = std::make_unique<CommonVarGatherer>(pw_, gathererFactory_);
    collector_->CopyCollectorInfo(gatherer);
    LogActivity(pw_, "PerLoadVariables Complete", 9);
}

// Any exception gives null, as does a manager failure; only the manager failure is also shown to
// the operator.
std::unique_ptr<DbConnection> VariablePickerList::OpenFacility(const std::string& facility) {
    // An empty name would open the root area instead.
    if (TextForms::Trim(facility).empty()) return nullptr;
    try {
        VelmOpenFailure why;
        std::string error;
        auto cnn = OpenVelmConnection(pw_, ConnectionFactory(), facility, why, error);
        if (why == VelmOpenFailure::Manager) {
            pw_.gMsgBoxHandler.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
        }
        return cnn;
    } catch (...) {
        return nullptr;
    }
}

void VariablePickerList::PopFields() {
    LogActivity(pw_, "In PopFields - " + std::to_string(rows_.size()), 9);
    // One connection per run of rows of the same facility. A facility whose
    // catalogue cannot be opened is tried once and its rows stay empty; they
    // never borrow the connection (or the name) of the facility before them.
    std::optional<std::string> attempted;
    std::unique_ptr<DbConnection> cnn;
    for (Row& row : rows_) {
        // Details of an earlier fill do not survive a row that fails now.
        std::fill(row.cells.begin() + FacilityNameColumn, row.cells.end(), std::string());
        // This is a copy, because the cell is only read below.
        const std::string f = row.cells[FacilityColumn];
        LogActivity(pw_, "Col 0 is " + f, 9);
        LogActivity(pw_, "Col 1 is " + row.cells[VarIdColumn], 9);
        const auto v = VarIdOf(row.cells[VarIdColumn]);
        // A line per variable: in the session log always, in the activity list only among the other row details.
        LogActivity(pw_, "Loaded thisfacilId " + f + "   thisVarID" + (v ? std::to_string(*v) : std::string("?")), 0,
                    9);
        // A connection is opened once per run of rows with the same facility. Rows A, A, B, A open
        // A, then B, then A again, so the sorted order from PreLoadVariables keeps the opens few.
        if (!attempted || f != *attempted) {
            if (cnn) cnn->Close();
            attempted = f;
            cnn = OpenFacility(f);
        }
        // A failed open or an id that is not a whole number leaves the row blank, its facility
        // name included.
        if (!cnn || !v) continue;

        row.cells[FacilityNameColumn] = names_.item(f);
        LogActivity(pw_, "Loaded Col 2 with " + row.cells[FacilityNameColumn], 9);
        const auto rec = ReadVarRec(*v, *cnn);
        if (!rec) continue;
        LogActivity(
            pw_, "PopFields - Adding record " + std::to_string(rec->VarNum) + " " + rec->LocPath + " " + rec->VarName,
            9);
        // ColumnIndex ignores case, so "stat" below fills the Statistic column.
        auto set = [&row](const char* name, std::string text) {
            row.cells[static_cast<std::size_t>(ColumnIndex(name))] = std::move(text);
        };
        set("Var #", std::to_string(rec->VarNum));
        set("LocPath", rec->LocPath);
        set("Var Name", rec->VarName);
        set("Units", rec->Units);
        set("TrackEvery", rec->TrackEvery);
        set("Type", rec->Type);
        set("DecPlaces", rec->DecPlaces);
        set("Description", rec->Description);
        set("ScadaTag", rec->ScadaTag);
        set("stat", rec->Statistic);
        set("factor", TextForms::NumberText(rec->factor));
    }
    // This closes the connection of the last run; earlier connections are closed as each new run
    // begins.
    if (cnn) cnn->Close();

    // After the sort, orders_ is reset so the headers show the same two keys the sort used.
    SortBy({{FacilityColumn, SortOrder::Ascending}, {VarNumColumn, SortOrder::Ascending}});
    orders_.fill(SortOrder::None);
    orders_[FacilityColumn] = SortOrder::Ascending;
    orders_[VarNumColumn] = SortOrder::Ascending;
    LogActivity(pw_, "PopFields complete", 9);
}

// Only the first returned row is read. A missing row gives nothing without logging; a read error
// is logged and also gives nothing.
std::optional<PickVarDetails> VariablePickerList::ReadVarRec(std::int32_t varId, DbConnection& connection) {
    try {
        // The id is bound, never pasted into the text.
        const DbRows rows = connection.Query(
            "select varnum,name,vartype,units,decplaces,description,scadatag,statistic,scalefactor,LOCID "
            "FROM VarDesc where varid=?",
            {DbValue(varId)});
        if (rows.empty()) return std::nullopt;
        const std::vector<LooseValue>& r = rows.rows.front();
        // A row with fewer than the ten selected columns is treated as an error, so it is logged
        // rather than read past its end.
        if (r.size() < 10) throw ZepError(ZepErrors::SubscriptOutOfRange, "Subscript out of range");
        LogActivity(pw_, "In ReadVarRec", 9);
        PickVarDetails d;
        d.VarNum = WholeOf(r[0]);
        d.VarName = TextOf(r[1]);
        const std::string type(TextForms::Trim(TextOf(r[2])));
        d.Units = TextOf(r[3]);
        d.Description = TextOf(r[5]);
        d.ScadaTag = TextOf(r[6]);
        d.Statistic = TextOf(r[7]);
        d.TrackEvery = VarTypeFunctions::FrequencyName(type);
        d.Type = VarTypeFunctions::VarKindName(type);
        const std::string places = TextOf(r[4]);
        // Non-numeric places become "0". The value 9999 is shown as "Not Fixed" instead.
        d.DecPlaces = TextForms::IsNumeric(places) ? places : "0";
        if (d.DecPlaces == "9999") d.DecPlaces = "Not Fixed";
        // An empty or unparseable scale factor becomes 1.
        d.factor = TextForms::ParseNumber(TextOf(r[8])).value_or(1.0);
        LogActivity(pw_, "About to set LocPath", 9);
        d.LocPath = TextOf(r[9]);
        return d;
    } catch (const ZepError& e) {
        // The log line holds the error number, a line break and then the description.
        pw_.gLog.WriteLog("Error in CommonPickVariable: " + std::to_string(e.number()) + "\r\n" + e.description(), 0);
    } catch (const std::exception& e) {
        pw_.gLog.WriteLog(std::string("Error in CommonPickVariable: 0\r\n") + e.what(), 0);
    }
    return std::nullopt;
}

void VariablePickerList::ApplyFilter(const std::string& searchBoxText, const std::string& facilityText) {
    // Text equal to the placeholder searches nothing, so every row that passes the facility filter
    // passes.
    const std::string search = searchBoxText == SearchPlaceholder ? std::string() : TextForms::Upper(searchBoxText);
    const std::string facility = TextForms::Upper(facilityText);
    for (Row& row : rows_) {
        // The facility text matches as a substring of the display name, so "NORTH" passes "North
        // Plant". A row left without a name passes only "All".
        bool pass = facility == "ALL" || Contains(TextForms::Upper(row.cells[FacilityNameColumn]), facility);
        if (pass && !search.empty()) {
            // The keys and the decimal places are not searched.
            pass = false;
            // Columns 2 through 12 run from the facility name to the scale factor.
            for (int c = FacilityNameColumn; c <= 12 && !pass; ++c) {
                pass = Contains(TextForms::Upper(row.cells[static_cast<std::size_t>(c)]), search);
            }
        }
        row.hidden = !pass;
        // Hidden rows are deselected. A shown row keeps whatever selection it had.
        if (!pass) row.selected = false;
    }
}

void VariablePickerList::SelectAll() {
    for (Row& row : rows_) row.selected = !row.hidden;
}

void VariablePickerList::SelectNone() {
    for (Row& row : rows_) row.selected = false;
}

// The hidden flag is not checked, so a hidden row can be selected here.
bool VariablePickerList::SetSelected(std::size_t row, bool selected) {
    if (row >= rows_.size()) return false;
    rows_[row].selected = selected;
    return true;
}

// at() throws std::out_of_range for a bad row or column.
const std::string& VariablePickerList::Cell(std::size_t row, int column) const {
    return rows_.at(row).cells.at(static_cast<std::size_t>(column));
}

VariablePickerList::SortOrder VariablePickerList::ColumnSortOrder(int column) const {
    if (column < 0 || column >= ColumnCount) return SortOrder::None;
    return orders_[static_cast<std::size_t>(column)];
}

// For example, clicking column 3 sorts by column 3 ascending, then by column 0. A second click on
// column 3 sorts it descending. A click on column 0 makes column 0 the only key.
void VariablePickerList::HeaderClick(int column) {
    if (column < 0 || column >= ColumnCount) return;
    const auto c = static_cast<std::size_t>(column);
    const SortOrder order = orders_[c] == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    for (std::size_t i = 1; i < orders_.size(); ++i) orders_[i] = SortOrder::None;
    orders_[c] = order;
    std::vector<SortKey> keys{{column, order}};
    if (column != FacilityColumn) {
        orders_[FacilityColumn] = SortOrder::Ascending;
        keys.push_back({FacilityColumn, SortOrder::Ascending});
    }
    SortBy(keys);
}

void VariablePickerList::SortBy(const std::vector<SortKey>& keys) {
    // Descending inverts the comparison key by key. Ties fall through to the next key, and the
    // stable sort keeps the previous order for rows equal on every key.
    std::stable_sort(rows_.begin(), rows_.end(), [&keys](const Row& a, const Row& b) {
        for (const SortKey& k : keys) {
            const auto c = static_cast<std::size_t>(k.column);
            const int cmp = CompareCells(a.cells[c], b.cells[c]);
            if (cmp != 0) return k.order == SortOrder::Descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
}

// Rows whose id is not a whole number are skipped even when they are selected.
std::unique_ptr<CommonVarGatherer> VariablePickerList::resultVarGatherer() const {
    auto g = std::make_unique<CommonVarGatherer>(pw_, ConnectionFactory());
    for (const Row& row : rows_) {
        if (!row.selected) continue;
        if (const auto id = VarIdOf(row.cells[VarIdColumn])) g->ADHOCAddVariable(row.cells[FacilityColumn], *id);
    }
    g->FacilID2FacilNameHash = names_;
    // The last-run object is set only when the loaded gatherer had one.
    if (lastRun_) g->LookupLastRun = lastRun_;
    if (collector_) g->CopyCollectorInfo(*collector_);
    return g;
}
