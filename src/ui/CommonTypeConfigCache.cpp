/*
 * A modal dialog for the source cache settings: an Enabled/Disabled radio pair and three limit
 * rows, each a check box with a set-point box, all bound to the configuration keys named below.
 * The constructor builds the toolbar and layout, then fills the controls through
 * RefreshFromConfig. Toolbar buttons report their key to ToolbarAction. On "check" it runs
 * ApplySettings, which checks all three set points before writing any key. boxRefused_ is set by
 * ApplySettings and read by ToolbarAction, so a refusal that has shown its own message is told
 * apart from any other failure.
 */
#include "ui/CommonTypeConfigCache.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <iterator>
#include <utility>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtText.h"
#include "ui/SettingsPage.h"

namespace {
// The keys are named once here so that RefreshFromConfig and ApplySettings read and write the same
// settings.
constexpr Key kEnabled = Key::CacheEnabled;
constexpr Key kByDatapoints = Key::CacheLimitByDataPoints;
constexpr Key kByDays = Key::CacheLimitByDays;
constexpr Key kByBytes = Key::CacheLimitByBytes;
constexpr Key kDatapoints = Key::CacheLimitByDataPointsSetpoint;
constexpr Key kDays = Key::CacheLimitByDaysSetpoint;
constexpr Key kBytes = Key::CacheLimitByBytesSetpoint;
}  // namespace

CommonTypeConfigCache::CommonTypeConfigCache(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      myToolBar_(new QToolBar(this)),
      enTrue_(new QRadioButton(tr("Enabled"), this)),
      enFalse_(new QRadioButton(tr("Disabled"), this)),
      chDatapoints_(new QCheckBox(tr("Number of Datapoints cached is below"), this)),
      setDatapoints_(new QLineEdit(this)),
      chkDays_(new QCheckBox(tr("Number of Days in cached date range is below"), this)),
      setDays_(new QLineEdit(this)),
      chkBytes_(new QCheckBox(tr("Number of Bytes cached is below"), this)),
      setBytes_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("CommonTypeConfigCache"));
    setWindowTitle(tr("Advanced Configuration : Source Input Cache"));
    IconManager::InitForm(this, QStringLiteral("SETTINGS"));
    // Object names give each control a fixed name that findChild can look up.
    for (auto [widget, name] :
         std::initializer_list<std::pair<QWidget*, const char*>>{{enTrue_, "enTrue"},
                                                                 {enFalse_, "enFalse"},
                                                                 {chDatapoints_, "chDatapoints"},
                                                                 {setDatapoints_, "setDatapoints"},
                                                                 {chkDays_, "chkDays"},
                                                                 {setDays_, "setDays"},
                                                                 {chkBytes_, "chkBytes"},
                                                                 {setBytes_, "setBytes"}}) {
        widget->setObjectName(QString::fromLatin1(name));
    }

    PrepareDialogToolBar(myToolBar_);
    // Each toolbar button passes its key to ToolbarAction, which chooses what to do.
    AddSettingsButtons(
        myToolBar_, "close", [this](const QString& key) { ToolbarAction(key); }, false);

    auto* enabledFrame = new QGroupBox(tr("Cache When Appropriate"), this);
    auto* enabledLayout = new QHBoxLayout(enabledFrame);
    enabledLayout->addWidget(enTrue_);
    enabledLayout->addWidget(enFalse_);
    enabledLayout->addStretch(1);

    auto* limitsFrame = new QGroupBox(tr("Caching is Appropriate When"), this);
    auto* limits = new QGridLayout(limitsFrame);
    int row = 0;
    // One grid row per limit, in the order datapoints, days, bytes: the check box goes in column 0
    // and its set-point box in column 1.
    for (auto [check, box] :
         {std::pair{chDatapoints_, setDatapoints_}, std::pair{chkDays_, setDays_}, std::pair{chkBytes_, setBytes_}}) {
        box->setMaximumWidth(110);
        limits->addWidget(check, row, 0);
        limits->addWidget(box, row, 1);
        ++row;
    }
    // Extra width goes to the caption column, so the set-point boxes stay at most 110 pixels wide.
    limits->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(enabledFrame);
    body->addWidget(limitsFrame);
    layout->addLayout(body);

    IconManager::initToolbar(myToolBar_);
    // The controls show the configuration as soon as the dialog is built; if a key cannot be read,
    // its message box appears during construction.
    RefreshFromConfig();
}

QAction* CommonTypeConfigCache::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

// Set points are shown as the stored text, not converted; the flags are read through
// SettingsReader.
bool CommonTypeConfigCache::RefreshFromConfig() {
    const ZEPConfiguration& config = pw_.gConfiguration;
    try {
        setBytes_->setText(QString::fromStdString(config.item(kBytes)));
        setDays_->setText(QString::fromStdString(config.item(kDays)));
        setDatapoints_->setText(QString::fromStdString(config.item(kDatapoints)));
        chkBytes_->setChecked(SettingsReader(config).Flag(kByBytes));
        chkDays_->setChecked(SettingsReader(config).Flag(kByDays));
        chDatapoints_->setChecked(SettingsReader(config).Flag(kByDatapoints));
        (SettingsReader(config).Flag(kEnabled) ? enTrue_ : enFalse_)->setChecked(true);
        return true;
    } catch (const std::exception&) {
        pw_.gMsgBoxHandler.ZepMsgBox("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
        return false;
    }
}

bool CommonTypeConfigCache::ApplySettings() {
    ZEPConfiguration& config = pw_.gConfiguration;
    // Cleared on each apply, so an earlier refusal cannot hide the generic failure message of a
    // later attempt.
    boxRefused_ = false;
    try {
        // Every set point is checked before anything is stored: one that
        // cannot be used refuses the apply, naming its box.
        const std::pair<QLineEdit*, Key> setPoints[] = {
            {setDatapoints_, kDatapoints}, {setBytes_, kBytes}, {setDays_, kDays}};
        // The captions pair with setPoints by index, so the order must match; for example, i = 1
        // pairs setBytes_ with "Number of Bytes cached is below".
        const QString fields[] = {chDatapoints_->text(), chkBytes_->text(), chkDays_->text()};
        // Stops at the first refused box, so at most one refusal message is shown and no key has
        // been written yet.
        for (std::size_t i = 0; i < std::size(setPoints); ++i) {
            if (RefusesBox(pw_, setPoints[i].first, setPoints[i].second, fields[i])) {
                boxRefused_ = true;
                return false;
            }
        }
        // Reached only after all three set points pass; each flag is stored as TrueFalse text.
        config.setItem(kEnabled, TrueFalse(enTrue_->isChecked()));
        config.setItem(kByDatapoints, TrueFalse(chDatapoints_->isChecked()));
        config.setItem(kByDays, TrueFalse(chkDays_->isChecked()));
        config.setItem(kByBytes, TrueFalse(chkBytes_->isChecked()));
        // Each box shows what was stored: rounded and held within its range.
        for (const auto& [box, key] : setPoints) StoreBoxValue(pw_, box, key);
        (SettingsReader(config).Flag(kEnabled) ? enTrue_ : enFalse_)->setChecked(true);
        return true;
    } catch (const std::exception&) {
        // Leaves boxRefused_ false, so ToolbarAction shows its generic message; any keys written
        // before the exception stay written.
        return false;
    }
}

void CommonTypeConfigCache::ToolbarAction(const QString& key) {
    // Lower-cased, so "Check", "HELP" and "close" all match; any other key does nothing.
    const QString k = key.toLower();
    if (k == QLatin1String("check")) {
        // A refusal keeps the dialog open with what was typed.
        if (ApplySettings()) {
            // Accepting changes only the configuration held in memory.
            accept();
        } else if (!boxRefused_) {
            // A refusal has already shown a message naming its box, so the generic message is kept
            // for other failures.
            pw_.gMsgBoxHandler.ZepMsgBox("Unable to apply settings", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QStringLiteral("12132"))) {
            pw_.gMsgBoxHandler.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("close")) {
        // Closes without calling ApplySettings, so nothing typed is written.
        reject();
    }
}
