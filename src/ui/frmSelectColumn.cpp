/*
 * Shows the first lines of a data file in a read-only grid and lets the operator take one column's
 * number from it. Load reads a bounded preview into the dialog's own preview_ and hands the model
 * a pointer to it. DataFileGridModel builds each cell from a line's text and its field positions,
 * and sets the first headerRows_ rows apart. A click on a cell or on a column header highlights
 * that column through the selection model, and the selection's current index is what OK takes. A
 * double click takes the column and closes the dialog at once.
 */
#include "ui/frmSelectColumn.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

// The preview as a grid: columns numbered from 1, rows by line number, the
// header rows in bold on a shaded ground.
class DataFileGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Resetting around the swap makes the view drop its cached row and column counts. The model
    // keeps only a pointer, so the preview must stay alive while it is shown, as the dialog's
    // preview_ member does; Show(nullptr, 0) empties the grid.
    void Show(const DataFilePreview* preview, std::size_t headerRows) {
        beginResetModel();
        preview_ = preview;
        headerRows_ = headerRows;
        endResetModel();
    }
    // A table model has no child rows, so a valid parent gets 0; an empty model also gets 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() || !preview_ ? 0 : static_cast<int>(preview_->lines.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // The width comes from the preview's columns value, so a line with fewer fields than that
        // leaves its trailing cells blank (see data).
        return parent.isValid() || !preview_ ? 0 : static_cast<int>(preview_->columns);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!preview_ || !index.isValid()) return {};
        const auto row = static_cast<std::size_t>(index.row());
        // Rows are lines in file order, so the header rows are the first ones: with headerRows_ 2,
        // rows 0 and 1 are bold and shaded.
        const bool header = row < headerRows_;
        switch (role) {
            case Qt::DisplayRole: {
                // fields[row] has one entry for each field of that line; FieldText cuts that
                // field's text out of the line, and a column past the line's last field shows
                // nothing.
                const auto& fields = preview_->fields[row];
                const auto column = static_cast<std::size_t>(index.column());
                if (column >= fields.size()) return {};
                return QString::fromStdString(std::string(FieldText(preview_->lines[row], fields[column])));
            }
            case Qt::FontRole: {
                if (!header) return {};
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            case Qt::BackgroundRole:
                return header ? QVariant(QBrush(QColor(0xDD, 0xE4, 0xEE))) : QVariant();
            default:
                return {};
        }
    }
    // Section 0 shows "1", so the visible numbers match the 1-based column numbers the dialog
    // hands back; row headers count lines the same way.
    QVariant headerData(int section, Qt::Orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString::number(section + 1);
    }

private:
    const DataFilePreview* preview_ = nullptr;
    std::size_t headerRows_ = 0;
};

frmSelectColumn::frmSelectColumn(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      myToolBar_(new QToolBar(this)),
      lblFile_(new QLabel(this)),
      grdData_(new QTableView(this)),
      model_(new DataFileGridModel(this)) {
    setObjectName(QStringLiteral("frmSelectColumn"));
    IconManager::InitForm(this, QStringLiteral("VIEW"));

    PrepareDialogToolBar(myToolBar_);
    // Each tool button passes its key to ButtonClick, so a toolbar click and a direct ButtonClick
    // call take the same path.
    auto button = [this](const char* key, const QString& caption, const QString& tip) {
        return AddToolButton(myToolBar_, key, caption, tip, [this, key] { ButtonClick(QString::fromLatin1(key)); });
    };
    QAction* ok = button("check", tr("OK"), tr("Takes the number of the selected column"));
    SetToolKeys(ok, tr("&OK"));
    SetDefaultToolAction(myToolBar_, ok);
    SetToolKeys(button("cancel", tr("Cancel"), tr("Closes this form, keeping the column number")), tr("&Cancel"),
                {QKeySequence(Qt::Key_Escape)});
    SetToolKeys(button("help", tr("Help"), tr("Displays Help Article")), tr("&Help"), {QKeySequence(Qt::Key_F1)});
    IconManager::initToolbar(myToolBar_);

    lblFile_->setObjectName(QStringLiteral("lblFile"));
    lblFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grdData_->setObjectName(QStringLiteral("grdData"));
    grdData_->setModel(model_);
    // The window highlights columns itself; a click never selects other cells.
    grdData_->setSelectionMode(QAbstractItemView::NoSelection);
    grdData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdData_->setWordWrap(false);
    grdData_->verticalHeader()->setDefaultSectionSize(grdData_->fontMetrics().height() + 6);
    // The view reports 0-based columns; adding 1 gives the 1-based numbers that HighlightColumn
    // and TakeColumn expect.
    connect(grdData_, &QTableView::clicked, this, [this](const QModelIndex& i) { HighlightColumn(i.column() + 1); });
    connect(grdData_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { TakeColumn(i.column() + 1); });
    connect(grdData_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { HighlightColumn(section + 1); });
    connect(grdData_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { TakeColumn(section + 1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(lblFile_);
    body->addWidget(grdData_, 1);
    layout->addLayout(body, 1);
    resize(760, 420);
}

frmSelectColumn::~frmSelectColumn() = default;

QAction* frmSelectColumn::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

bool frmSelectColumn::Load() {
    setWindowTitle(title_);
    // The model lets go of the preview before preview_ is replaced, so the view never reads a
    // preview that is being rebuilt. Any failed Load therefore leaves an empty grid and an empty
    // label.
    model_->Show(nullptr, 0);
    preview_ = DataFilePreview();
    lblFile_->clear();
    const std::string error = "Error Selecting Column";
    if (file_.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to retrieve data, no file found.", MsgBox::Exclamation, error);
        return false;
    }
    // MaxLines and MaxBytes are passed as the read's limits, and the delimiter text goes through
    // SeparatorChar before it is used to split fields.
    preview_ = ReadDataFilePreview(file_, SeparatorChar(delimiter_), MaxLines, MaxBytes);
    if (!preview_.ok) {
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to retrieve data from file : " + file_ + "\r\n" + "Error (" +
                                         std::to_string(preview_.errorNumber) + ") " + preview_.description,
                                     MsgBox::Exclamation, error);
        return false;
    }
    model_->Show(&preview_, headerRows_);
    QString where = QString::fromStdString(FileSystem::NativePath(file_));
    // A preview that was cut short says so on the label, e.g. "(the first 200 lines)" when it
    // holds 200 lines.
    if (preview_.cut) where += tr("  (the first %1 lines)").arg(preview_.lines.size());
    lblFile_->setText(where);
    // Sizing to the contents looks at every cell: only for a modest grid.
    if (preview_.columns <= 300) grdData_->resizeColumnsToContents();
    // The incoming column is highlighted only when it is within the preview's width; 0 or a number
    // past the last column highlights nothing, so OK then keeps the incoming value.
    if (columnSelected_ > 0 && static_cast<std::size_t>(columnSelected_) <= preview_.columns) {
        HighlightColumn(static_cast<int>(columnSelected_));
    }
    return true;
}

void frmSelectColumn::HighlightColumn(int column) {
    const int c = column - 1;
    // Out-of-range columns and an empty grid are ignored. The highlight covers rows 0 to
    // min(HighlightRows, rows) - 1: with 10 and a 4-line preview, that is rows 0 to 3.
    if (c < 0 || c >= model_->columnCount() || model_->rowCount() == 0) return;
    const int last = std::min(HighlightRows, model_->rowCount()) - 1;
    QItemSelectionModel* selection = grdData_->selectionModel();
    // ClearAndSelect drops the previous column's highlight. The current index is then set with
    // NoUpdate, which marks row 0 of the column without changing the selection; ActiveColumn reads
    // that index.
    selection->select(QItemSelection(model_->index(0, c), model_->index(last, c)), QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(model_->index(0, c), QItemSelectionModel::NoUpdate);
}

void frmSelectColumn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once the grid has its size: the highlighted column in view, the grid
    // scrolled no further than that needs.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex current = grdData_->selectionModel()->currentIndex();
        if (current.isValid()) grdData_->scrollTo(current, QAbstractItemView::EnsureVisible);
    });
}

int frmSelectColumn::ActiveColumn() const {
    const QModelIndex current = grdData_->selectionModel()->currentIndex();
    // Since columns are 1-based, 0 can stand for "no column".
    return current.isValid() ? current.column() + 1 : 0;
}

void frmSelectColumn::TakeColumn(int column) {
    // An out-of-range number changes nothing and leaves the dialog open.
    if (column < 1 || column > model_->columnCount()) return;
    columnSelected_ = column;
    accept();
}

void frmSelectColumn::ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("check")) {
        // OK with no current column still accepts, but leaves columnSelected_ unchanged, so the
        // caller's incoming column stands.
        const int active = ActiveColumn();
        if (active > 0) columnSelected_ = active;
        accept();
    } else if (k == QLatin1String("cancel")) {
        reject();
    } else if (k == QLatin1String("help")) {
        // When the help topic cannot be shown, the operator gets a message and the dialog stays
        // open.
        if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic))) {
            pw_.gMsgBoxHandler.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
        }
    }
}
