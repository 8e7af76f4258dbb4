/*
 * Builds the Recovery settings page: two frames, each with an attempts box and a seconds box, one
 * frame for the source connection and one for the Korvan Velm connection. Fill shows the four
 * numbers from the configuration. Check and Apply both use NumberBoxes, so the same four boxes are
 * checked and stored. Apply only stores the boxes and reports success.
 */
#include "ui/RecoveryPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "ui/PageWidgets.h"

namespace {
constexpr Key kSourceAttempts = Key::SourceRecoveryAttempts;
constexpr Key kSourceSeconds = Key::SourceRecoverySeconds;
constexpr Key kTargetAttempts = Key::TargetRecoveryAttempts;
constexpr Key kTargetSeconds = Key::TargetRecoverySeconds;

// Row 0 holds the attempts box and row 1 the seconds box, each between its labels. The stretch in
// column 3 keeps the boxes from widening. The labels are parented to the frame, and the layout
// moves the two boxes into it.
QGroupBox* AttemptsFrame(const QString& caption, QLineEdit* total, QLineEdit* seconds, QWidget* page) {
    auto* f = new QGroupBox(caption, page);
    auto* grid = new QGridLayout(f);
    grid->addWidget(NewLabel(QObject::tr("Automatically Attempt to Re-Connect"), f), 0, 0);
    grid->addWidget(total, 0, 1);
    grid->addWidget(NewLabel(QObject::tr("times"), f), 0, 2);
    grid->addWidget(NewLabel(QObject::tr("Wait"), f), 1, 0);
    grid->addWidget(seconds, 1, 1);
    grid->addWidget(NewLabel(QObject::tr("seconds between connection attempts"), f), 1, 2);
    grid->setColumnStretch(3, 1);
    return f;
}
}  // namespace

// The boxes are made on the page, each at most 70 wide. AttemptsFrame then places them in their
// frame.
RecoveryPage::RecoveryPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "RecoveryPage", parent),
      o_source_reconnect_total_(NewBox("o_source_reconnect_total", this, 70)),
      o_source_reconnect_second_(NewBox("o_source_reconnect_second", this, 70)),
      o_velm_reconnect_total_(NewBox("o_velm_reconnect_total", this, 70)),
      o_velm_reconnect_second_(NewBox("o_velm_reconnect_second", this, 70)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AttemptsFrame(tr("When Source Connection breaks"), o_source_reconnect_total_,
                                    o_source_reconnect_second_, this));
    layout->addWidget(AttemptsFrame(tr("When Korvan Velm Connection breaks"), o_velm_reconnect_total_,
                                    o_velm_reconnect_second_, this));
    layout->addStretch(1);
}

void RecoveryPage::Fill(const ZEPConfiguration& c) {
    // Source and Korvan Velm are filled alike: the attempts boxes with 99 as ShownNumber's second
    // argument, the seconds boxes with 5.
    o_source_reconnect_total_->setText(ShownNumber(c.item(kSourceAttempts), 99));
    o_source_reconnect_second_->setText(ShownNumber(c.item(kSourceSeconds), 5));
    o_velm_reconnect_total_->setText(ShownNumber(c.item(kTargetAttempts), 99));
    o_velm_reconnect_second_->setText(ShownNumber(c.item(kTargetSeconds), 5));
}

std::vector<RecoveryPage::NumberBox> RecoveryPage::NumberBoxes() const {
    // Both frames carry the same labels, so each refusal name says which connection and which box
    // is meant.
    return {{o_source_reconnect_total_, kSourceAttempts, tr("Source Re-Connect attempts")},
            {o_source_reconnect_second_, kSourceSeconds, tr("Source Wait seconds between connection attempts")},
            {o_velm_reconnect_total_, kTargetAttempts, tr("Korvan Velm Re-Connect attempts")},
            {o_velm_reconnect_second_, kTargetSeconds, tr("Korvan Velm Wait seconds between connection attempts")}};
}

bool RecoveryPage::Check() { return CheckBoxes(NumberBoxes()); }

// The four boxes are the page's only settings; StoreBoxes writes them and the page reports
// success.
bool RecoveryPage::Apply() {
    StoreBoxes(NumberBoxes());
    return true;
}
