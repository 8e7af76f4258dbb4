/*
 * Shows the rows of a preloaded VariablePickerList in a table and passes the operator's filtering,
 * sorting and selecting on to that list. Each command first changes the list, then calls ShowRows
 * (when the row order changed) or ShowHiddenAndSelection (when only hidden flags or selection
 * changed), and both end in UpdateStatus. The list is the only record of selection: clicks in the
 * table are copied back into it by TableSelectionChanged. The syncing_ flag stops the dialog's own
 * writes to the table from being copied back. The search box holds a grey placeholder until the
 * operator types, and typing starts a single-shot timer that runs the filter.
 */
#include "ui/CommonPickVariable.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "targetdb/VariablePickerList.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

// Every child widget gets this dialog as its parent, so the dialog deletes them. The list is held
// by reference and must outlive the dialog.
CommonPickVariable::CommonPickVariable(VariablePickerList& list, QWidget* parent)
    : QDialog(parent),
      list_(list),
      myToolBar_(new QToolBar(this)),
      cboFacility_(new QComboBox(this)),
      txtSearch_(new QLineEdit(this)),
      btnClearSearch_(new QToolButton(this)),
      lpVars_(new QTableWidget(this)),
      statusBar1_(new QStatusBar(this)),
      timer1_(new QTimer(this)) {
    setObjectName(QStringLiteral("CommonPickVariable"));
    setWindowTitle(tr("Pick Korvan Velm Variables to Import Into"));
    IconManager::InitForm(this, QStringLiteral("SELECTVAR"));
    BuildToolBar();

    cboFacility_->setObjectName(QStringLiteral("cboFacility"));
    // The list only: choosing an entry filters, typing into the box would not.
    cboFacility_->setEditable(false);
    cboFacility_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The combo's entries come from the list in the list's order, and the first one starts out
    // chosen.
    for (const std::string& entry : list_.FacilityEntries()) cboFacility_->addItem(QString::fromStdString(entry));
    if (cboFacility_->count() > 0) cboFacility_->setCurrentIndex(0);
    // activated fires only on the operator's choice, so setting the index above does not filter.
    connect(cboFacility_, &QComboBox::activated, this, [this] { ApplyFilter(); });

    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    // The filter sees the box's focus and key events before the box does; eventFilter uses them
    // for the placeholder and the delayed search.
    txtSearch_->installEventFilter(this);
    btnClearSearch_->setObjectName(QStringLiteral("btnClearSearch"));
    btnClearSearch_->setToolTip(tr("Clears the search text"));
    btnClearSearch_->setText(tr("Clear"));
    IconManager::initButton(btnClearSearch_, QStringLiteral("ERASE"));
    connect(btnClearSearch_, &QToolButton::clicked, this, &CommonPickVariable::ClearSearch);
    // The box starts out showing the grey placeholder rather than being empty.
    SetSearchPlaceholder();

    // The search runs once, a moment after the last key.
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(SearchDelayMs);
    // When the timer fires, the filter is applied once for the whole burst of keys.
    connect(timer1_, &QTimer::timeout, this, &CommonPickVariable::ApplyFilter);

    lpVars_->setObjectName(QStringLiteral("lpVars"));
    lpVars_->setColumnCount(VariablePickerList::ColumnCount);
    QStringList headers;
    // The header texts come from the list, one for each of its ColumnCount columns.
    for (const char* h : VariablePickerList::HeaderTexts) headers << QString::fromLatin1(h);
    lpVars_->setHorizontalHeaderLabels(headers);
    lpVars_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lpVars_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lpVars_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lpVars_->setWordWrap(false);
    lpVars_->verticalHeader()->hide();
    // The list sorts itself; the table only shows the order.
    lpVars_->setSortingEnabled(false);
    // Header clicks stay enabled so that HeaderClick can ask the list to re-sort.
    lpVars_->horizontalHeader()->setSectionsClickable(true);
    lpVars_->horizontalHeader()->setSortIndicatorShown(false);
    lpVars_->horizontalHeader()->setStretchLastSection(true);
    connect(lpVars_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CommonPickVariable::HeaderClick);
    // This must be connected after the table exists, because its selection model belongs to the
    // table.
    connect(lpVars_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CommonPickVariable::TableSelectionChanged);

    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("Facility:"), this));
    filters->addWidget(cboFacility_);
    filters->addSpacing(12);
    filters->addWidget(txtSearch_, 1);
    filters->addWidget(btnClearSearch_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(myToolBar_);
    layout->addLayout(filters);
    layout->addWidget(lpVars_, 1);
    layout->addWidget(statusBar1_);

    // ShowRows fills the table before its columns are sized, so the widths fit the text.
    ShowRows();
    lpVars_->resizeColumnsToContents();
    resize(1000, 560);
}

void CommonPickVariable::BuildToolBar() {
    PrepareDialogToolBar(myToolBar_);
    // Import is the default action, so the operator's default key starts the import.
    QAction* import = AddToolButton(myToolBar_, "wizard", tr("Import"), tr("Start Import for selected variables"),
                                    [this] { ImportPressed(); });
    SetToolKeys(import, tr("&Import"));
    SetDefaultToolAction(myToolBar_, import);
    SetToolKeys(
        AddToolButton(myToolBar_, "addall", tr("Select All"), tr("Selects All Variables"), [this] { SelectAll(); }),
        tr("Select &All"));
    SetToolKeys(AddToolButton(myToolBar_, "removeall", tr("Select None"), tr("Selects No Variables"),
                              [this] { SelectNone(); }),
                tr("Select &None"));
    SetToolKeys(AddToolButton(myToolBar_, "help", tr("Help"), QString(),
                              [this] { ShowHelpTopic(this, QStringLiteral("12059")); }),
                tr("&Help"), {QKeySequence(Qt::Key_F1)});
    SetToolKeys(AddToolButton(myToolBar_, "cancel", tr("Cancel"), tr("Cancels Import"), [this] { reject(); }),
                tr("&Cancel"), {QKeySequence(Qt::Key_Escape)});
    IconManager::initToolbar(myToolBar_);
}

// Finds a toolbar action by its key, for example the icon key given to AddToolButton.
QAction* CommonPickVariable::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

void CommonPickVariable::ImportPressed() {
    // The flag is cleared before accept so that WasCancelled is false after the modal run ends.
    wasCancelled_ = false;
    accept();
}

void CommonPickVariable::reject() {
    wasCancelled_ = true;
    // A delayed search still pending would otherwise run on a dialog that has closed.
    timer1_->stop();
    QDialog::reject();
}

void CommonPickVariable::ApplyFilter() {
    // Stops a pending delayed search, so that a search started by the combo or the clear button
    // does not run a second time.
    timer1_->stop();
    // The box's text is passed as it stands, which is the list's placeholder text while the
    // placeholder shows.
    list_.ApplyFilter(txtSearch_->text().toStdString(), cboFacility_->currentText().toStdString());
    ShowHiddenAndSelection();
}

void CommonPickVariable::SelectAll() {
    list_.SelectAll();
    ShowHiddenAndSelection();
}

void CommonPickVariable::SelectNone() {
    list_.SelectNone();
    ShowHiddenAndSelection();
}

void CommonPickVariable::ClearSearch() {
    // Also when the box holds "Search" typed in black: the button always
    // leaves the box empty of search text.
    SetSearchPlaceholder();
    ApplyFilter();
}

void CommonPickVariable::HeaderClick(int column) {
    // The list changes the row order, so every cell's text has to be written again.
    list_.HeaderClick(column);
    ShowRows();
    const auto order = list_.ColumnSortOrder(column);
    QHeaderView* header = lpVars_->horizontalHeader();
    // The indicator is hidden when the list reports no order; the ascending value passed below for
    // that case is then never seen.
    header->setSortIndicatorShown(order != VariablePickerList::SortOrder::None);
    header->setSortIndicator(
        column, order == VariablePickerList::SortOrder::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CommonPickVariable::ShowRows() {
    const auto& rows = list_.Rows();
    // setRowCount can drop selected rows, and that raises selectionChanged; syncing_ keeps it from
    // reaching the list.
    syncing_ = true;
    lpVars_->setUpdatesEnabled(false);
    // Existing items are reused and only their text is replaced; setRowCount adds or removes rows
    // at the end.
    lpVars_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < VariablePickerList::ColumnCount; ++c) {
            const QString text =
                QString::fromStdString(rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)]);
            if (QTableWidgetItem* item = lpVars_->item(r, c))
                item->setText(text);
            else
                lpVars_->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    lpVars_->setUpdatesEnabled(true);
    syncing_ = false;
    ShowHiddenAndSelection();
}

void CommonPickVariable::ShowHiddenAndSelection() {
    const auto& rows = list_.Rows();
    // Set while the selection is written, so that TableSelectionChanged ignores the signals this
    // causes.
    syncing_ = true;
    QItemSelection selection;
    const int last = VariablePickerList::ColumnCount - 1;
    int from = -1;
    // The loop runs one step past the last row, so a run of selected rows at the end is still
    // closed. For example, with 6 rows of which 1, 2 and 5 are selected, it builds the ranges 1–2
    // and 5–5.
    for (int r = 0; r <= static_cast<int>(rows.size()); ++r) {
        const bool selected = r < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(r)].selected;
        if (r < static_cast<int>(rows.size())) lpVars_->setRowHidden(r, rows[static_cast<std::size_t>(r)].hidden);
        if (selected && from < 0) from = r;
        if (!selected && from >= 0) {
            // Each run of selected rows becomes one range covering every column, which keeps the
            // selection small for long runs.
            selection.select(lpVars_->model()->index(from, 0), lpVars_->model()->index(r - 1, last));
            from = -1;
        }
    }
    // ClearAndSelect drops whatever the table had selected, so afterwards the table matches the
    // list exactly.
    lpVars_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    UpdateStatus();
}

void CommonPickVariable::TableSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // Changes made by ShowHiddenAndSelection are already in the list.
    if (syncing_) return;
    // A set, so a row touched in several columns is handled once.
    std::set<int> touched;
    for (const QModelIndex& i : selected.indexes()) touched.insert(i.row());
    for (const QModelIndex& i : deselected.indexes()) touched.insert(i.row());
    bool hiddenSelected = false;
    for (int r : touched) {
        if (r < 0 || r >= static_cast<int>(list_.Rows().size())) continue;
        const bool hidden = list_.Rows()[static_cast<std::size_t>(r)].hidden;
        // The whole row is read again from the table, not from the changed cells, so one
        // deselected cell is enough to clear the row's selection in the list.
        const bool inTable = lpVars_->selectionModel()->isRowSelected(r, QModelIndex());
        // A hidden row is never selected (select-all of the table would).
        if (hidden && inTable) hiddenSelected = true;
        list_.SetSelected(static_cast<std::size_t>(r), inTable && !hidden);
    }
    // If a hidden row was selected in the table, the whole table is written again to clear it;
    // otherwise only the counts change.
    if (hiddenSelected)
        ShowHiddenAndSelection();
    else
        UpdateStatus();
}

bool CommonPickVariable::SearchShowsPlaceholder() const {
    // Both the text and the grey colour must match, so a search for the placeholder's own word
    // typed in black still counts as search text.
    return txtSearch_->text() == QLatin1String(VariablePickerList::SearchPlaceholder) &&
           txtSearch_->palette().color(QPalette::Text) == QColor(QRgb(PlaceholderColour));
}

void CommonPickVariable::SetSearchPlaceholder() {
    txtSearch_->setText(QString::fromLatin1(VariablePickerList::SearchPlaceholder));
    SetSearchColour(PlaceholderColour);
}

void CommonPickVariable::SetSearchColour(unsigned rgb) {
    QPalette p = txtSearch_->palette();
    p.setColor(QPalette::Text, QColor(QRgb(rgb)));
    txtSearch_->setPalette(p);
}

bool CommonPickVariable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSearch_) {
        // Only a key that produces a printable character counts as typing; arrows, Shift and
        // similar keys leave the placeholder in place.
        const bool typing = event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
                            static_cast<QKeyEvent*>(event)->text().at(0).isPrint();
        // Also the first key after the clear button, which leaves the cursor
        // in the box: typed text never joins the placeholder.
        if ((event->type() == QEvent::FocusIn || typing) && SearchShowsPlaceholder()) {
            txtSearch_->clear();
            SetSearchColour(TextColour);
        } else if (event->type() == QEvent::KeyRelease) {
            // Each key release pushes the search back by SearchDelayMs.
            timer1_->start();  // restarts a running timer
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CommonPickVariable::UpdateStatus() {
    // Hidden rows that are still selected count toward the selected total.
    int shown = 0, selected = 0;
    for (const auto& row : list_.Rows()) {
        if (!row.hidden) ++shown;
        if (row.selected) ++selected;
    }
    statusBar1_->showMessage(
        tr("%1 variable(s), %2 shown, %3 selected").arg(list_.Rows().size()).arg(shown).arg(selected));
}
