/*
 * Lets the operator choose a date range to import. A combo of named relative settings fills both
 * pickers from the clock's current time, and the operator can then edit either picker directly.
 * Each change to a picker checks again that the start comes before the end; otherwise a warning
 * shows and the Import tool action is disabled. Import accepts only a valid range and clears
 * wasCancelled_, while the Cancel button, Escape or closing the window go through reject, which
 * sets it.
 */
#include "ui/CommonUIDatePicker.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "import/RelativeDateRange.h"
#include "platform/Clock.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtDateTime.h"

namespace {
// Each picker shows PickerFormat and opens a calendar popup; Start and End read its value back
// through FromQDateTime.
QDateTimeEdit* NewPicker(const char* name, QWidget* parent) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // Kept as UTC so that no daylight-saving gap of the machine's zone moves a value.
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(QString::fromLatin1(CommonUIDatePicker::PickerFormat));
    picker->setCalendarPopup(true);
    return picker;
}

// Wraps one widget in a captioned group box with its own layout.
QGroupBox* Frame(const QString& caption, QWidget* inside, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(inside);
    return frame;
}
}  // namespace

CommonUIDatePicker::CommonUIDatePicker(const IClock& clock, const ITimeZone& zone, QWidget* parent)
    : QDialog(parent),
      clock_(clock),
      zone_(zone),
      body_(new QVBoxLayout),
      myToolBar_(new QToolBar(this)),
      cboRelDateSetting_(new QComboBox(this)),
      dtStart_(NewPicker("dtStart", this)),
      dtEnd_(NewPicker("dtEnd", this)) {
    setObjectName(QStringLiteral("CommonUIDatePicker"));
    setWindowTitle(tr("Select Date Range to Import"));
    IconManager::InitForm(this, QStringLiteral("DATE"));

    PrepareDialogToolBar(myToolBar_);
    // The "wizard" key is the name Action and CheckRange use to find this action again when
    // enabling or disabling it.
    QAction* import = AddToolButton(myToolBar_, "wizard", tr("Import"), tr("Start Import for selected variables"),
                                    [this] { ImportPressed(); });
    SetToolKeys(import, tr("&Import"));
    SetDefaultToolAction(myToolBar_, import);
    SetToolKeys(AddToolButton(myToolBar_, "help", tr("Help"), QString(),
                              [this] { ShowHelpTopic(this, QStringLiteral("12058")); }),
                tr("&Help"), {QKeySequence(Qt::Key_F1)});
    SetToolKeys(AddToolButton(myToolBar_, "cancel", tr("Cancel"), tr("Cancels Import"), [this] { reject(); }),
                tr("&Cancel"), {QKeySequence(Qt::Key_Escape)});
    IconManager::initToolbar(myToolBar_);

    cboRelDateSetting_->setObjectName(QStringLiteral("cboRelDateSetting"));
    // ApplyRelativeSetting passes the chosen entry's text to RelativeDateRange. Text that yields
    // no range leaves both pickers unchanged.
    for (const std::string& s : RelativeDateSettings()) cboRelDateSetting_->addItem(QString::fromStdString(s));
    // Choosing an entry, also the one already shown, sets both pickers.
    connect(cboRelDateSetting_, &QComboBox::activated, this, [this] { ApplyRelativeSetting(); });

    QGroupBox* shortcuts = Frame(tr("Set Using Start and End Date Shortcuts"), cboRelDateSetting_, this);
    startFrame_ = Frame(tr("Start Date and Time"), dtStart_, this);
    endFrame_ = Frame(tr("End Date and Time"), dtEnd_, this);
    // A range that ends before it starts would import nothing and still
    // report success: Import waits until the range is right.
    rangeProblem_ = new QLabel(tr("The end must be after the start."), this);
    rangeProblem_->setObjectName(QStringLiteral("rangeProblem"));
    rangeProblem_->setStyleSheet(QStringLiteral("color: #b00000;"));
    rangeProblem_->hide();
    // Connected before the first ApplyRelativeSetting below, so the initial range is already
    // checked when the dialog opens.
    connect(dtStart_, &QDateTimeEdit::dateTimeChanged, this, [this] { CheckRange(); });
    connect(dtEnd_, &QDateTimeEdit::dateTimeChanged, this, [this] { CheckRange(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    body_->setContentsMargins(9, 0, 9, 9);
    body_->addWidget(shortcuts);
    body_->addWidget(startFrame_);
    body_->addWidget(endFrame_);
    body_->addWidget(rangeProblem_);
    layout->addLayout(body_);

    // Tab in reading order: the toolbar, then the boxes top to bottom.
    QWidget::setTabOrder(myToolBar_->widgetForAction(Action(QStringLiteral("cancel"))), cboRelDateSetting_);
    QWidget::setTabOrder(cboRelDateSetting_, dtStart_);
    QWidget::setTabOrder(dtStart_, dtEnd_);

    // setCurrentIndex does not emit activated, which Qt sends only for the operator's choice, so
    // the setting is applied explicitly here.
    cboRelDateSetting_->setCurrentIndex(InitialSetting);
    ApplyRelativeSetting();
}

QAction* CommonUIDatePicker::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

DateTime CommonUIDatePicker::Start() const { return FromQDateTime(dtStart_->dateTime()); }
DateTime CommonUIDatePicker::End() const { return FromQDateTime(dtEnd_->dateTime()); }

// Sets the start first, so CheckRange briefly sees the new start against the old end. Only the
// check that follows setting the end decides the final state.
void CommonUIDatePicker::SetRange(DateTime start, DateTime end) {
    dtStart_->setDateTime(ToQDateTime(start));
    dtEnd_->setDateTime(ToQDateTime(end));
}

// Relative ranges are measured from the injected clock's time, not from the machine clock
// directly.
DateTime CommonUIDatePicker::RelativeNow() const { return clock_.Now(); }

void CommonUIDatePicker::ApplyRelativeSetting() {
    const auto range = RelativeDateRange(cboRelDateSetting_->currentText().toStdString(), RelativeNow());
    if (range) SetRange(range->first, range->second);
}

void CommonUIDatePicker::CheckRange() {
    // The comparison is strict: a start and end both at 08:00 on the same day count as wrong, and
    // Import is disabled.
    const bool right = Start() < End();
    rangeProblem_->setVisible(!right);
    if (QAction* import = Action(QStringLiteral("wizard"))) import->setEnabled(right);
}

void CommonUIDatePicker::ImportPressed() {
    // Checked again here so that no route into this method can accept an empty or reversed range.
    if (!(Start() < End())) return;
    wasCancelled_ = false;
    accept();
}

// Reached through the Cancel tool, Escape and closing the window, so each of them marks the dialog
// as cancelled.
void CommonUIDatePicker::reject() {
    wasCancelled_ = true;
    QDialog::reject();
}
