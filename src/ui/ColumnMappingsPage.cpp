/*
 * Builds the column mapping tab. Two pairs of radio buttons choose wide or narrow data and one or
 * two date and time columns, and those choices enable the time row and the narrow mapping group.
 * Fill shows the stored values, then Filled runs both handlers so the enabled boxes match what was
 * loaded. Each ellipsis button opens the picker at its box's number and writes back the column
 * taken. Check and Apply share ColumnBoxes, so only the boxes the current choices use are checked
 * and stored; Apply writes the format and the one-column flag before those boxes.
 */
#include "ui/ColumnMappingsPage.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
constexpr Key kFormat = Key::SourceDataFormat;
constexpr Key kOneColumn = Key::DataDateTimeOneColumn;
constexpr Key kDateCol = Key::DataDateCol;
constexpr Key kTimeCol = Key::DataTimeCol;
constexpr Key kTagCol = Key::DataTagCol;
constexpr Key kResultCol = Key::DataResultCol;

// The fixed minimum width lines up the number boxes of the date and time rows, which sit in
// separate layouts.
QLabel* ColumnLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setMinimumWidth(110);
    return label;
}
}  // namespace

ColumnMappingsPage::ColumnMappingsPage(ProcessWide& pw, ColumnPicker picker, QWidget* parent)
    : SettingsPage(pw, "ColumnMappingsPage", parent), picker_(std::move(picker)) {
    auto* formatFrame = new QGroupBox(tr("Data Format"), this);
    optWide_ = NewOption(tr("Wide"), "optWide", formatFrame);
    optNarrow_ = NewOption(tr("Narrow"), "optNarrow", formatFrame);
    optWide_->setToolTip(tr("One column per tag, the tags named in the header row"));
    optNarrow_->setToolTip(tr("One row per value: date, time, tag and value columns"));
    auto* formatRow = new QHBoxLayout(formatFrame);
    formatRow->addWidget(optWide_);
    formatRow->addWidget(optNarrow_);
    formatRow->addStretch(1);
    // Wide is checked before the handler is connected and before frmNarrowMap_ exists:
    // FormatChosen reads that group, which is created further down.
    optWide_->setChecked(true);
    // Only the narrow button is connected: in an exclusive pair both buttons toggle on every
    // change, so this one signal covers a switch either way.
    connect(optNarrow_, &QRadioButton::toggled, this, &ColumnMappingsPage::FormatChosen);

    auto* dateFrame = new QGroupBox(tr("Date and Time"), this);
    optDateOneColumn_ = NewOption(tr("Date and Time in the same column"), "optDateOneColumn", dateFrame);
    optDateTwoColumns_ = NewOption(tr("Separate columns for date and time"), "optDateTwoColumns", dateFrame);
    // Checked before DateColumnsChosen is connected, since that handler reads frmTime_, which is
    // created a few lines below.
    optDateTwoColumns_->setChecked(true);
    connect(optDateOneColumn_, &QRadioButton::toggled, this, &ColumnMappingsPage::DateColumnsChosen);
    txtDate_Col_ = NewFixedBox("txtDate_Col", dateFrame, 60);
    btnDate_ = NewEllipsisButton("btnDate", dateFrame);
    btnDate_->setToolTip(tr("Get Column number for DATE"));
    // The time row sits in its own frame so that one setEnabled covers its label, box and button
    // together.
    frmTime_ = new QFrame(dateFrame);
    frmTime_->setObjectName(QStringLiteral("frmTime"));
    txtTime_Col_ = NewFixedBox("txtTime_Col", frmTime_, 60);
    btnTime_ = NewEllipsisButton("btnTime", frmTime_);
    btnTime_->setToolTip(tr("Get Column number for TIME"));
    auto* timeRow = new QHBoxLayout(frmTime_);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(ColumnLabel(tr("TIME Column"), frmTime_));
    timeRow->addWidget(txtTime_Col_);
    timeRow->addWidget(btnTime_);
    timeRow->addStretch(1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(ColumnLabel(tr("DATE Column"), dateFrame));
    dateRow->addWidget(txtDate_Col_);
    dateRow->addWidget(btnDate_);
    dateRow->addStretch(1);
    auto* dateLayout = new QVBoxLayout(dateFrame);
    dateLayout->addWidget(optDateOneColumn_);
    dateLayout->addWidget(optDateTwoColumns_);
    dateLayout->addLayout(dateRow);
    dateLayout->addWidget(frmTime_);

    frmNarrowMap_ = new QGroupBox(tr("Narrow Format Column Mapping"), this);
    frmNarrowMap_->setObjectName(QStringLiteral("frmNarrowMap"));
    txtResult_Col_ = NewFixedBox("txtResult_Col", frmNarrowMap_, 60);
    btnResult_ = NewEllipsisButton("btnResult", frmNarrowMap_);
    btnResult_->setToolTip(tr("Get Column number for RESULT"));
    txtTag_Col_ = NewFixedBox("txtTag_Col", frmNarrowMap_, 60);
    btnTag_ = NewEllipsisButton("btnTag", frmNarrowMap_);
    btnTag_->setToolTip(tr("Get Column number for Signal Tag"));
    auto* narrowGrid = new QGridLayout(frmNarrowMap_);
    narrowGrid->addWidget(ColumnLabel(tr("RESULT Column"), frmNarrowMap_), 0, 0);
    narrowGrid->addWidget(txtResult_Col_, 0, 1);
    narrowGrid->addWidget(btnResult_, 0, 2);
    narrowGrid->addWidget(new QLabel(tr("Signal Tag Column"), frmNarrowMap_), 1, 0);
    narrowGrid->addWidget(txtTag_Col_, 1, 1);
    narrowGrid->addWidget(btnTag_, 1, 2);
    narrowGrid->setColumnStretch(3, 1);

    // Each button's lambda keeps its own title and box by value, so the four connections share
    // PickColumn; the title also serves as the button's tooltip.
    const auto picks = [this](QPushButton* button, const QString& title, QLineEdit* box) {
        connect(button, &QPushButton::clicked, this, [this, title, box] { PickColumn(title, box); });
    };
    picks(btnDate_, tr("Get Column number for DATE"), txtDate_Col_);
    picks(btnTime_, tr("Get Column number for TIME"), txtTime_Col_);
    picks(btnResult_, tr("Get Column number for RESULT"), txtResult_Col_);
    picks(btnTag_, tr("Get Column number for Signal Tag"), txtTag_Col_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(formatFrame);
    layout->addWidget(dateFrame);
    layout->addWidget(frmNarrowMap_);
    layout->addStretch(1);
}

// Any format text other than NARROW, after trimming and upper-casing, shows as Wide: " narrow "
// selects Narrow, while an empty or unknown value selects Wide.
void ColumnMappingsPage::Fill(const ZEPConfiguration& c) {
    const bool oneColumn = SettingsReader(c).Flag(kOneColumn);
    (oneColumn ? optDateOneColumn_ : optDateTwoColumns_)->setChecked(true);
    txtDate_Col_->setText(Q(c.item(kDateCol)));
    txtTime_Col_->setText(Q(c.item(kTimeCol)));

    (TextForms::Upper(TextForms::Trim(c.item(kFormat))) == "NARROW" ? optNarrow_ : optWide_)->setChecked(true);
    txtResult_Col_->setText(Q(c.item(kResultCol)));
    txtTag_Col_->setText(Q(c.item(kTagCol)));
}

// setChecked signals only on a change, so Fill alone can leave stale states: loading WIDE while
// Wide is already checked sends nothing, and the narrow group would stay enabled from
// construction. Running both handlers here sets them from the loaded choices.
void ColumnMappingsPage::Filled() {
    DateColumnsChosen();
    FormatChosen();
}

void ColumnMappingsPage::DateColumnsChosen() { frmTime_->setEnabled(!optDateOneColumn_->isChecked()); }

void ColumnMappingsPage::FormatChosen() { frmNarrowMap_->setEnabled(optNarrow_->isChecked()); }

void ColumnMappingsPage::PickColumn(const QString& title, QLineEdit* box) {
    // The box's number, 1 when it holds none; never -1, which only loads.
    const long current = SettingsText::WholeNumber(S(box->text())).value_or(1);
    // Text that is not a whole number opens the picker at 1; a negative number opens it at 0. For
    // example, "" gives 1, "-1" gives 0 and "7" gives 7. When the picker returns nothing, the box
    // keeps its text.
    if (const auto taken = picker_(title, current < 0 ? 0 : current)) box->setText(QString::number(*taken));
}

// The column boxes in use: the date column, the time column with two date
// columns, and the narrow format's result and tag columns. Their refusals
// name them in the rules' own words.
std::vector<SettingsPage::NumberBox> ColumnMappingsPage::ColumnBoxes() const {
    // The date box is always in the list. One column with wide data gives one box; two columns
    // with narrow data gives four: date, time, result and tag.
    std::vector<NumberBox> boxes{{txtDate_Col_, kDateCol, {}}};
    if (!optDateOneColumn_->isChecked()) boxes.push_back({txtTime_Col_, kTimeCol, {}});
    if (optNarrow_->isChecked()) {
        boxes.push_back({txtResult_Col_, kResultCol, {}});
        boxes.push_back({txtTag_Col_, kTagCol, {}});
    }
    return boxes;
}

// Disabled boxes are not in the list, so stale text in a box the current choices do not use never
// blocks an apply.
bool ColumnMappingsPage::Check() { return CheckBoxes(ColumnBoxes()); }

// Apply does not refuse anything itself; the refusals come from Check, which the dialog runs on
// every page first. The boxes that are not in use keep the values already in the configuration.
bool ColumnMappingsPage::Apply() {
    ZEPConfiguration& c = Process().gConfiguration;
    c.setItem(kFormat, optNarrow_->isChecked() ? "NARROW" : "WIDE");
    c.setItem(kOneColumn, TrueFalse(optDateOneColumn_->isChecked()));
    StoreBoxes(ColumnBoxes());
    return true;
}
