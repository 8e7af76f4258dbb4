/*
 * Builds the Monitoring settings page: a verbosity list, a service-name box and four number boxes,
 * laid out in a two-column grid. Fill reads each control's value from the given configuration.
 * Check and Apply both take their list of number boxes from NumberBoxes, so the same four boxes,
 * keys and refusal names are checked and then stored. Apply writes the verbosity and the trimmed
 * service name to the process-wide configuration itself. Apply does not call Check, so Check must
 * run first for a bad number to be refused.
 */
#include "ui/MonitoringPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
// Each key is named once here so that Fill, NumberBoxes and Apply read and write the same setting
// for a control.
constexpr Key kVerbosity = Key::LogVerbosity;
constexpr Key kKeepLogs = Key::KeepLogsFor;
constexpr Key kServiceName = Key::InstanceServiceName;
constexpr Key kStatusSeconds = Key::RefreshStatusSeconds;
constexpr Key kLogSeconds = Key::RefreshLogSeconds;
constexpr Key kLogSize = Key::RefreshLogSize;
}  // namespace

// The verbosity list is made directly; the five boxes come from NewBox, with the four number boxes
// held to 70 wide and the service-name box unlimited.
MonitoringPage::MonitoringPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "MonitoringPage", parent),
      o_log_level_(new QComboBox(this)),
      o_log_keepdays_(NewBox("o_log_keepdays", this, 70)),
      o_ntservice_name_(NewBox("o_ntservice_name", this)),
      o_display_status_(NewBox("o_display_status", this, 70)),
      o_display_log_(NewBox("o_display_log", this, 70)),
      o_display_bytes_(NewBox("o_display_bytes", this, 70)) {
    o_log_level_->setObjectName(QStringLiteral("o_log_level"));
    // Ten items, "0" to "9", so an item's index equals its level; the clamp in Fill keeps to this
    // same range.
    for (int i = 0; i <= 9; ++i) o_log_level_->addItem(QString::number(i));
    auto* verbosity = new QGroupBox(tr("Verbosity of Log"), this);
    auto* verbosityRow = new QHBoxLayout(verbosity);
    verbosityRow->addWidget(o_log_level_);
    verbosityRow->addStretch(1);
    auto* name = new QGroupBox(tr("NT Service Name to Monitor"), this);
    (new QVBoxLayout(name))->addWidget(o_ntservice_name_);
    // The left column holds verbosity and log retention in rows 0 and 1; the right holds the
    // service name and the three refresh frames in rows 0 to 3. The stretch in row 4 keeps them
    // all at the top.
    auto* grid = new QGridLayout(this);
    grid->addWidget(verbosity, 0, 0);
    grid->addWidget(LineFrame(tr("Keep Logfiles For"), {}, o_log_keepdays_, tr("days"), this), 1, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(LineFrame(tr("Auto-Refresh Service Status"), tr("every"), o_display_status_, tr("seconds"), this),
                    1, 1);
    grid->addWidget(LineFrame(tr("Auto-Refresh Log View"), tr("every"), o_display_log_, tr("seconds"), this), 2, 1);
    grid->addWidget(LineFrame(tr("Log Size to Read during Refresh"), tr("latest"), o_display_bytes_, tr("bytes"), this),
                    3, 1);
    grid->setRowStretch(4, 1);
}

void MonitoringPage::Fill(const ZEPConfiguration& c) {
    // findText needs the exact text. A stored "3" gives index 3, but "12" or an empty item gives
    // -1; the log's own verbosity is then shown, clamped so that 15 would become 9.
    const int level = o_log_level_->findText(Q(c.item(kVerbosity)));
    // A verbosity the list does not hold shows what the log uses.
    o_log_level_->setCurrentIndex(level >= 0 ? level : std::clamp(Process().gLog.Verbosity(), 0, 9));
    o_log_keepdays_->setText(Q(c.item(kKeepLogs)));
    o_ntservice_name_->setText(Q(c.item(kServiceName)));
    o_display_status_->setText(ShownNumber(c.item(kStatusSeconds), 5));
    o_display_log_->setText(ShownNumber(c.item(kLogSeconds), 30));
    // No more than the setting allows.
    o_display_bytes_->setText(
        ShownNumber(c.item(kLogSize), 4096, static_cast<double>(SettingRules::Find(kLogSize)->hi)));
}

// The number boxes with the names their refusals give them.
std::vector<MonitoringPage::NumberBox> MonitoringPage::NumberBoxes() const {
    // Each entry ties a box to its setting key and to the name a refusal uses. Because Check and
    // Apply share this list, a box added here is both checked and stored.
    return {{o_log_keepdays_, kKeepLogs, tr("Keep Logfiles For")},
            {o_display_status_, kStatusSeconds, tr("Auto-Refresh Service Status")},
            {o_display_log_, kLogSeconds, tr("Auto-Refresh Log View")},
            {o_display_bytes_, kLogSize, tr("Log Size to Read during Refresh")}};
}

bool MonitoringPage::Check() { return CheckBoxes(NumberBoxes()); }

bool MonitoringPage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    // The stored verbosity is always the list's text, one of "0" to "9", even when the
    // configuration held something else.
    config.setItem(kVerbosity, S(o_log_level_->currentText()));
    // The typed name is stored trimmed, so " Svc " is saved as "Svc".
    config.setItem(kServiceName, std::string(TextForms::Trim(S(o_ntservice_name_->text()))));
    StoreBoxes(NumberBoxes());
    return true;
}
