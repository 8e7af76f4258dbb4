/*
 * Extends the base range dialog with a zone box above the shortcuts and a read-only UTC line under
 * each picker. The box's entry decides how the pickers are read: SelectedZone maps the index to a
 * RangeZone, ToUtc converts with it and the collector offset kept in question_, and RefreshLabels
 * writes both conversions to the labels. Picker changes, zone changes and focus moves on either
 * picker all refresh the labels. ImportPressed refreshes once more and stores the UTC pair before
 * the base handler runs. Init replaces question_, refills the box without signals and resets the
 * pickers from the initial shortcut.
 */
#include "ui/CommonUIDatePickerUTC.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "base/TextForms.h"
#include "import/TimeUtils.h"
#include "platform/Clock.h"

namespace {
// A "UTC Time:" line under a picker.
QLabel* AddUtcLine(QGroupBox* frame, const char* name) {
    // The value label is found by its object name, and it is selectable so that the UTC text can
    // be copied; stretch 1 gives it the row's spare width.
    auto* value = new QLabel(frame);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QObject::tr("UTC Time:"), frame));
    line->addWidget(value, 1);
    // The frame's layout must be a QVBoxLayout; the line is appended below the picker already in
    // it.
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(line);
    return value;
}
}  // namespace

CommonUIDatePickerUTC::CommonUIDatePickerUTC(const IClock& clock, const ITimeZone& zone, QWidget* parent)
    : CommonUIDatePicker(clock, zone, parent), cboTimeZone_(new QComboBox(this)) {
    setObjectName(QStringLiteral("CommonUIDatePickerUTC"));
    cboTimeZone_->setObjectName(QStringLiteral("cboTimeZone"));
    auto* zoneFrame = new QGroupBox(tr("Display Time With Regard To:"), this);
    auto* zoneLayout = new QVBoxLayout(zoneFrame);
    zoneLayout->addWidget(cboTimeZone_);
    // Above the shortcuts, under the toolbar.
    body_->insertWidget(0, zoneFrame);
    // In the Tab order where it is shown: after the toolbar, before the shortcuts.
    QWidget::setTabOrder(myToolBar()->widgetForAction(Action(QStringLiteral("cancel"))), cboTimeZone_);
    // Until both labels exist, utcStart_ and utcEnd_ stay null and RefreshLabels returns early.
    utcStart_ = AddUtcLine(startFrame_, "UTC_Start");
    utcEnd_ = AddUtcLine(endFrame_, "UTC_End");

    // A zone says how the pickers are meant; choosing one leaves them as they are.
    connect(cboTimeZone_, &QComboBox::currentIndexChanged, this, [this] { RefreshLabels(); });
    connect(dtStart(), &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshLabels(); });
    connect(dtEnd(), &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshLabels(); });
    // With these filters, focus moving in or out of either picker also refreshes the labels (see
    // eventFilter).
    dtStart()->installEventFilter(this);
    dtEnd()->installEventFilter(this);

    // A question with only the interface zone name set fills the box and labels until the caller's
    // own Init replaces it; its other fields keep UtcRangeQuestion's defaults.
    UtcRangeQuestion none;
    none.interfaceZoneName = InterfaceZoneName(zone_);
    Init(none);
}

// Packs the separate values into a UtcRangeQuestion and runs the other Init, so both overloads
// reset the dialog the same way.
void CommonUIDatePickerUTC::Init(std::int32_t collectTzId, double collectTzOff, double interfaceTzOff,
                                 const std::string& collectorZoneName, const std::string& interfaceZoneName) {
    UtcRangeQuestion q;
    q.collectTzId = collectTzId;
    q.collectTzOff = collectTzOff;
    q.interfaceTzOff = interfaceTzOff;
    q.collectorZoneName = collectorZoneName;
    q.interfaceZoneName = interfaceZoneName;
    Init(q);
}

void CommonUIDatePickerUTC::Init(const UtcRangeQuestion& question) {
    question_ = question;
    {
        // The blocker keeps clear and addItem from firing currentIndexChanged, which would refresh
        // the labels against a half-filled box.
        const QSignalBlocker quiet(cboTimeZone_);
        cboTimeZone_->clear();
        cboTimeZone_->addItem(tr("UTC [Greenwich Mean Time]"));
        cboTimeZone_->addItem(QStringLiteral("Collector [") + QString::fromStdString(question_.collectorZoneName) +
                              QStringLiteral("]"));
        cboTimeZone_->addItem(QStringLiteral("Interface [") + QString::fromStdString(question_.interfaceZoneName) +
                              QStringLiteral("]"));
        // Every Init selects the collector's entry, whatever zone the user had chosen before.
        cboTimeZone_->setCurrentIndex(CollectorEntry);
    }
    // The shortcut is run after the zone is set because RelativeNow reads SelectedZone, so the
    // range is computed in the collector's zone.
    cboRelDateSetting()->setCurrentIndex(InitialSetting);
    ApplyRelativeSetting();
    // The zone change above was silent, and the shortcut may leave the pickers' values unchanged
    // so that no dateTimeChanged fires, so the labels are refreshed here.
    RefreshLabels();
}

RangeZone CommonUIDatePickerUTC::SelectedZone() const {
    switch (cboTimeZone_->currentIndex()) {
        case UtcEntry:
            return RangeZone::Utc;
        case InterfaceEntry:
            return RangeZone::Interface;
        // Any other index, including -1 for an empty box, reads as the collector's zone.
        default:
            return RangeZone::Collector;
    }
}

DateTime CommonUIDatePickerUTC::ToUtc(DateTime pickerValue) const {
    // Each call reads the box's current entry, so the same picker value converts differently once
    // the zone is changed.
    return RangeValueToUtc(pickerValue, SelectedZone(), question_.collectTzOff, zone_);
}

DateTime CommonUIDatePickerUTC::RelativeNow() const {
    // UTC now comes from TimeUtils over the same zone and clock; the interface case returns the
    // clock's local now without conversion.
    const DateTime utcNow = TimeUtils(zone_, clock_).ToUTC();
    switch (SelectedZone()) {
        case RangeZone::Utc:
            return utcNow;
        case RangeZone::Interface:
            return clock_.Now();
        case RangeZone::Collector: {
            // The inverse of the collector's conversion, with its guard against
            // offsets no zone can have.
            const double off = question_.collectTzOff;
            // A non-finite offset, or one larger than 366 days in minutes (366 × 1440 = 527040),
            // falls back to UTC now instead of shifting by it.
            if (!std::isfinite(off) || std::fabs(off) > 366.0 * 1440.0) return utcNow;
            // The offset is in minutes: 300 gives llround(18000.0), so 18000 seconds are added to
            // UTC now; -90.5 gives -5430 seconds.
            return utcNow.addSeconds(std::llround(off * 60.0));
        }
    }
    // Reached only if SelectedZone returns a value outside the three cases.
    return utcNow;
}

void CommonUIDatePickerUTC::RefreshLabels() {
    // Called by the pickers' signals while the base class builds them.
    if (!utcStart_ || !utcEnd_) return;
    // Each picker value is converted by the zone that is selected at this moment.
    utcStart_->setText(QString::fromStdString(TextForms::DisplayDate(ToUtc(Start()))));
    utcEnd_->setText(QString::fromStdString(TextForms::DisplayDate(ToUtc(End()))));
}

void CommonUIDatePickerUTC::ImportPressed() {
    // Refreshing first makes the labels show exactly the values stored below.
    RefreshLabels();
    // The labels show whole seconds, as the pickers do.
    interactiveStart_ = ToUtc(Start());
    interactiveEnd_ = ToUtc(End());
    // The UTC pair is stored before the base handler runs, so it is already set when the caller
    // reads it after the modal run.
    CommonUIDatePicker::ImportPressed();
}

bool CommonUIDatePickerUTC::eventFilter(QObject* watched, QEvent* event) {
    // Only focus events on the two pickers trigger a refresh; the event is never consumed here,
    // and the base class's filter decides what happens to it.
    if ((watched == dtStart() || watched == dtEnd()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        RefreshLabels();
    }
    return CommonUIDatePicker::eventFilter(watched, event);
}
