/*
 * Builds the Performance settings page: a throttle pair, a poll-wait box and two message-handling
 * pairs, each pair an Enabled/Disabled choice. Fill checks one option of each pair and sets the
 * wait box from the configuration. ThrottleChosen enables or greys the dependent controls; Filled
 * calls it, and so does every toggle of the Enabled throttle option. Check tests only the wait
 * box. Apply writes the three flags as "TRUE"/"FALSE" and stores the box.
 */
#include "ui/PerformancePage.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
constexpr Key kThrottle = Key::PerformanceThrottle;
constexpr Key kPollWait = Key::PerformancePollWait;
constexpr Key kMsgBefore = Key::PerformanceMsgBefore;
constexpr Key kMsgAfter = Key::PerformanceMsgAfter;

}  // namespace

PerformancePage::PerformancePage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "PerformancePage", parent),
      optThrottleEnabled_(NewOption(tr("Enabled"), "optThrottleEnabled")),
      optThrottleDisabled_(NewOption(tr("Disabled"), "optThrottleDisabled")),
      optMsgBeforeEnabled_(NewOption(tr("Enabled"), "optMsgBeforeEnabled")),
      optMsgBeforeDisabled_(NewOption(tr("Disabled"), "optMsgBeforeDisabled")),
      optMsgAfterEnabled_(NewOption(tr("Enabled"), "optMsgAfterEnabled")),
      optMsgAfterDisabled_(NewOption(tr("Disabled"), "optMsgAfterDisabled")) {
    QGroupBox* throttle = OptionFrame(tr("Performance Throttle"), optThrottleEnabled_, optThrottleDisabled_, this);
    // This frame is built here rather than with LineFrame so that its two labels are kept in
    // fields; ThrottleChosen disables them together with the box.
    pollWaitFrame_ = new QGroupBox(tr("Insert Artifical Wait between Source Polling"), this);
    pollWaitFrame_->setObjectName(QStringLiteral("PollWaitFrame"));
    txtPollWait_ = NewBox("txtPollWait", pollWaitFrame_, 70);
    lblEvery_ = NewLabel(tr("Every"), pollWaitFrame_, "lblEvery");
    lblMilliseconds_ = NewLabel(tr("Milliseconds"), pollWaitFrame_, "lblMilliseconds");
    auto* row = new QHBoxLayout(pollWaitFrame_);
    row->addWidget(lblEvery_);
    row->addWidget(txtPollWait_);
    row->addWidget(lblMilliseconds_);
    row->addStretch(1);
    msgBeforeFrame_ =
        OptionFrame(tr("Process Messages Before Wait"), optMsgBeforeEnabled_, optMsgBeforeDisabled_, this);
    msgBeforeFrame_->setObjectName(QStringLiteral("MsgBeforeFrame"));
    msgAfterFrame_ = OptionFrame(tr("Process Messages After Wait"), optMsgAfterEnabled_, optMsgAfterDisabled_, this);
    msgAfterFrame_->setObjectName(QStringLiteral("MsgAfterFrame"));
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(throttle), static_cast<QWidget*>(pollWaitFrame_),
                       static_cast<QWidget*>(msgBeforeFrame_), static_cast<QWidget*>(msgAfterFrame_)}) {
        layout->addWidget(w);
    }
    layout->addStretch(1);
    // Only the Enabled option is connected. Both options of a pair share a frame, so checking
    // Disabled unchecks Enabled, and that change also emits toggled.
    connect(optThrottleEnabled_, &QRadioButton::toggled, this, [this] { ThrottleChosen(); });
}

// For each pair, a flag read as true checks Enabled and otherwise Disabled. Checking one option
// clears the other in its frame.
void PerformancePage::Fill(const ZEPConfiguration& c) {
    (SettingsReader(c).Flag(kThrottle) ? optThrottleEnabled_ : optThrottleDisabled_)->setChecked(true);
    txtPollWait_->setText(ShownNumber(c.item(kPollWait), 500));
    (SettingsReader(c).Flag(kMsgBefore) ? optMsgBeforeEnabled_ : optMsgBeforeDisabled_)->setChecked(true);
    (SettingsReader(c).Flag(kMsgAfter) ? optMsgAfterEnabled_ : optMsgAfterDisabled_)->setChecked(true);
}

// If Fill checks Disabled while Enabled was already unchecked, no toggled signal fires. The
// dependent controls are therefore brought into line here.
void PerformancePage::Filled() { ThrottleChosen(); }

// The box's name in a refusal is the rule's own.
bool PerformancePage::Check() { return CheckBox(txtPollWait_, kPollWait, QString()); }

bool PerformancePage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    // This page writes "TRUE"/"FALSE", while the Protection page writes "YES"/"NO" for its flags.
    config.setItem(kThrottle, TrueFalse(optThrottleEnabled_->isChecked()));
    // The wait is stored even with the throttle off; a disabled box keeps its text.
    StoreBox(txtPollWait_, kPollWait);
    config.setItem(kMsgBefore, TrueFalse(optMsgBeforeEnabled_->isChecked()));
    config.setItem(kMsgAfter, TrueFalse(optMsgAfterEnabled_->isChecked()));
    return true;
}

void PerformancePage::ThrottleChosen() {
    // All ten dependent widgets follow the throttle choice: enabled when it is on, greyed when it
    // is off.
    const bool on = optThrottleEnabled_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(pollWaitFrame_), static_cast<QWidget*>(txtPollWait_), lblEvery_,
                       lblMilliseconds_, static_cast<QWidget*>(msgBeforeFrame_), static_cast<QWidget*>(msgAfterFrame_),
                       static_cast<QWidget*>(optMsgBeforeEnabled_), static_cast<QWidget*>(optMsgBeforeDisabled_),
                       static_cast<QWidget*>(optMsgAfterEnabled_), static_cast<QWidget*>(optMsgAfterDisabled_)}) {
        w->setEnabled(on);
    }
    // The wait box looks like a box when it can be typed into, like the frame when not.
    QPalette palette = txtPollWait_->palette();
    // When the throttle is off, the box's background takes the application palette's Button colour
    // instead of Base.
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    txtPollWait_->setPalette(palette);
}
