#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/HashTable.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class CommonLastRun;
class CommonVarGatherer;
class DbConnection;

// One variable's details as the picker lists them, read from its facility's
// VarDesc row.
struct PickVarDetails {
    std::int32_t VarNum = 0;
    std::string VarName;
    std::string Units;
    std::string Description;
    std::string ScadaTag;
    std::string Statistic;
    std::string TrackEvery;  // frequency name of the type code
    std::string Type;        // kind name of the type code
    std::string DecPlaces;   // decimal places as text, or "Not Fixed"
    std::string LocPath;     // the location id as text
    double factor = 1;       // the scale factor
};

// The list of the variable picker without its window: every variable of a
// gatherer with its details, the facility and search filter, the sort by
// header clicks, the selection, and the gatherer of the selected variables
// that the picked import runs with. The dialog shows the rows and forwards
// the operator's actions here.
class VariablePickerList {
public:
    static constexpr int ColumnCount = 14;
    // Header texts and column names, column 0 first: the facility and the
    // variable id (the keys), then the details.
    static const std::array<const char*, ColumnCount> HeaderTexts;
    static const std::array<const char*, ColumnCount> ColumnNames;
    // The column of a name, ignoring case; -1 when there is none.
    static int ColumnIndex(std::string_view name);

    static constexpr int FacilityColumn = 0;
    static constexpr int VarIdColumn = 1;
    static constexpr int FacilityNameColumn = 2;
    static constexpr int VarNumColumn = 3;
    // The search box's grey placeholder: a box holding exactly this searches nothing.
    static constexpr const char* SearchPlaceholder = "Search";
    // The facility box's first entry: every facility.
    static constexpr const char* AllFacilities = "All";

    struct Row {
        std::array<std::string, ColumnCount> cells;
        bool hidden = false;
        bool selected = false;
    };
    enum class SortOrder { None, Ascending, Descending };

    // Facility connections come from `factory`; without one, from the
    // loaded gatherer's (ODBC unless it was given another).
    explicit VariablePickerList(ProcessWide& pw, DbConnectionFactory factory = {});
    ~VariablePickerList();
    VariablePickerList(const VariablePickerList&) = delete;
    VariablePickerList& operator=(const VariablePickerList&) = delete;

    // Lists every variable of the gatherer (one row each, facility by
    // facility), fills the facility box ("All", then each facility's display
    // name), fills the details (PopFields) and keeps the gatherer's facility
    // names, last-run object and collector properties for the result.
    // Replaces whatever was loaded before.
    void PreLoadVariables(CommonVarGatherer& gatherer);
    // Fills the detail columns from each row's facility, then sorts by
    // facility and variable number. A row whose facility's catalogue cannot
    // be opened keeps empty details, its facility name included.
    void PopFields();
    // The details of one variable on an open facility connection; nothing
    // when it has no row or it cannot be read (logged).
    std::optional<PickVarDetails> ReadVarRec(std::int32_t varId, DbConnection& connection);

    // Hides (and deselects) the rows that fail the facility filter (the
    // facility box's text; "All" in any case passes every row) or the search
    // (the search box's text, matched without regard to case against the
    // facility name and the details up to the scale factor); shows the
    // others, their selection unchanged.
    void ApplyFilter(const std::string& searchBoxText, const std::string& facilityText);
    // Selects every shown row and deselects every hidden one.
    void SelectAll();
    void SelectNone();
    // False when there is no such row.
    bool SetSelected(std::size_t row, bool selected);

    // The clicked column becomes the first sort key, its order turned from
    // ascending to descending and otherwise to ascending; column 0 follows
    // as second key, ascending; other columns lose their order. Cells that
    // both read as numbers compare as numbers ("9" before "10"); otherwise
    // empty cells come first, then numbers, then texts without regard to
    // case. Equal rows keep their order.
    void HeaderClick(int column);
    SortOrder ColumnSortOrder(int column) const;

    // A new gatherer with the selected rows' variables in list order (hidden
    // or not), the kept facility names and last-run object, and the kept
    // collector properties. MoveFirst is the caller's.
    std::unique_ptr<CommonVarGatherer> resultVarGatherer() const;

    const std::vector<Row>& Rows() const { return rows_; }
    const std::string& Cell(std::size_t row, int column) const;
    // The facility box's entries: "All", then the facilities' display names.
    const std::vector<std::string>& FacilityEntries() const { return facilityEntries_; }

private:
    struct SortKey {
        int column;
        SortOrder order;
    };
    void SortBy(const std::vector<SortKey>& keys);
    std::unique_ptr<DbConnection> OpenFacility(const std::string& facility);
    DbConnectionFactory ConnectionFactory() const;

    ProcessWide& pw_;
    DbConnectionFactory factory_;
    DbConnectionFactory gathererFactory_;
    std::vector<Row> rows_;
    std::vector<std::string> facilityEntries_;
    std::array<SortOrder, ColumnCount> orders_{};
    // Kept from the loaded gatherer for the result.
    HashTable<std::string> names_;
    std::shared_ptr<CommonLastRun> lastRun_;
    std::unique_ptr<CommonVarGatherer> collector_;
};
