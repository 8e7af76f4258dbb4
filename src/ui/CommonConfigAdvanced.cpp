/*
 * Builds the advanced settings dialog as tabs of SettingsPage objects, collected in pages_ in tab
 * order, with toolbar buttons routed to ToolbarAction. An apply first checks the CSV rules against
 * the values the pages would store, then runs every page's check, then snapshots the settings in
 * use, applies each page, sets the overwrite guard and renews the running program. The cloud page
 * asks for Test Connection through a signal, which applies before logging in. Its busy signal
 * disables Check and Save while a worker reads the process-wide values. The destructor waits for
 * that worker.
 */
#include "ui/CommonConfigAdvanced.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <set>

#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "orchestration/SettingsChange.h"
#include "ui/CloudConnectionPage.h"
#include "ui/CommonTypeConfigCache.h"
#include "ui/CsvInputPage.h"
#include "ui/CsvOutputPage.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/MonitoringPage.h"
#include "ui/PageWidgets.h"
#include "ui/PerformancePage.h"
#include "ui/ProtectionPage.h"
#include "ui/RecoveryPage.h"

namespace {

constexpr Key kCsvOutput = Key::CsvOutput;
constexpr Key kCsvInput = Key::CsvInput;
constexpr Key kCsvExport = Key::CsvExport;

constexpr const char* kUnableToApply = "Unable to apply settings";

// A tab that holds one button, which opens the dialog of its options.
QPushButton* AddLaunchTab(QTabWidget* tabs, const QString& tab, const QString& frameCaption,
                          const QString& buttonCaption, const char* name) {
    auto* page = new QWidget(tabs);
    tabs->addTab(page, tab);
    auto* frame = new QGroupBox(frameCaption, page);
    QPushButton* button = NewButton(buttonCaption, name, frame);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(button);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return button;
}

}  // namespace

CommonConfigAdvanced::CommonConfigAdvanced(ProcessWide& pw, QWidget* parent) : QDialog(parent), pw_(pw) {
    setObjectName(QStringLiteral("CommonConfigAdvanced"));
    setWindowTitle(tr("Advanced Configuration"));
    IconManager::InitForm(this, QStringLiteral("ADVANCED"));
    myToolBar_ = new QToolBar(this);
    PrepareDialogToolBar(myToolBar_);
    // Every toolbar button arrives at ToolbarAction with its key.
    AddSettingsButtons(myToolBar_, "Close", [this](const QString& key) { ToolbarAction(key); });
    BuildPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(tabs_);
    layout->addLayout(body);
    IconManager::initToolbar(myToolBar_);
    // The dialog is still built when a page fails to load; the message only reports it.
    if (!RefreshFromConfig()) Show("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
}

CommonConfigAdvanced::~CommonConfigAdvanced() {
    // Before the pages go: the answer's handler reaches this dialog's toolbar.
    cloud_->WaitForCloudWork();
}

// The order of the calls to AddPage fixes the order of pages_, and so the order of loading,
// checking and applying.
void CommonConfigAdvanced::AddPage(SettingsPage* page, QTabWidget* tabs, const QString& caption) {
    tabs->addTab(page, caption);
    pages_.push_back(page);
}

void CommonConfigAdvanced::BuildPages() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // Every tab in sight: the dialog is as wide as its tab strip.
    tabs_->setUsesScrollButtons(false);
    AddPage(new MonitoringPage(pw_, tabs_), tabs_, tr("Monitoring"));
    // Kept so that ApplySettings can set the overwrite guard after every page has applied.
    protection_ = new ProtectionPage(pw_, tabs_);
    AddPage(protection_, tabs_, tr("Protection"));
    AddPage(new RecoveryPage(pw_, tabs_), tabs_, tr("Recovery"));
    QPushButton* caching = AddLaunchTab(tabs_, tr("Source Caching"), tr("Source Input Caching Options"),
                                        tr("Configure Caching"), "LaunchCacheConfig");
    // Conversion and additional info are not part of this collector.
    AddLaunchTab(tabs_, tr("Unit Conversion"), tr("Unit Conversion Options"), tr("Configure Conversion"),
                 "LaunchUnitConfig")
        ->setEnabled(false);
    AddLaunchTab(tabs_, tr("Additional Info"), tr("Additional Info Writer Options"), tr("Configure Additional Info"),
                 "LaunchAInfoConfig")
        ->setEnabled(false);
    // Only the caching button is connected; the other two launch buttons are disabled.
    connect(caching, &QPushButton::clicked, this, &CommonConfigAdvanced::ConfigureCaching);
    AddPage(new PerformancePage(pw_, tabs_), tabs_, tr("Performance"));
    // The CSV pages join pages_ inside BuildCsvTab, so they load and apply after Performance.
    tabs_->addTab(BuildCsvTab(), tr("Output to CSV"));
}

// The CSV output with its own three tabs.
QWidget* CommonConfigAdvanced::BuildCsvTab() {
    auto* tab = new QWidget(tabs_);
    auto* csvTabs = new QTabWidget(tab);
    csvTabs->setObjectName(QStringLiteral("SSTab2"));
    (new QVBoxLayout(tab))->addWidget(csvTabs);
    AddPage(new CsvOutputPage(pw_, csvTabs), csvTabs, tr("Output CSV File"));
    AddPage(new CsvInputPage(pw_, csvTabs), csvTabs, tr("Input CSV File"));
    // Kept so that the dialog can start a login, ask whether it is busy, and wait for it on
    // destruction.
    cloud_ = new CloudConnectionPage(pw_, csvTabs);
    AddPage(cloud_, csvTabs, tr("Connection"));
    connect(cloud_, &CloudConnectionPage::testRequested, this, &CommonConfigAdvanced::TestConnection);
    connect(cloud_, &CloudConnectionPage::busyChanged, this, &CommonConfigAdvanced::CloudBusy);
    return tab;
}

QAction* CommonConfigAdvanced::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

void CommonConfigAdvanced::Show(const std::string& text, int style) const { pw_.gMsgBoxHandler.ZepMsgBox(text, style); }

bool CommonConfigAdvanced::RefreshFromConfig() {
    bool ok = true;
    // Load runs before the &&, so every page still loads after an earlier one has failed.
    for (SettingsPage* page : pages_) ok = page->Load() && ok;
    return ok;
}

bool CommonConfigAdvanced::CsvChoicesHold() const {
    // The first page holding a pending value for the key wins, so choices typed but not yet
    // applied are judged; keys no page holds come from the configuration.
    const auto valueOf = [this](std::string_view key) {
        for (const SettingsPage* page : pages_) {
            if (auto value = page->Pending(key)) return *value;
        }
        return pw_.gConfiguration.item(std::string(key));
    };
    const auto broken =
        SettingRules::BrokenCombinations(valueOf, {Path(kCsvOutput), Path(kCsvInput), Path(kCsvExport)});
    if (broken.empty()) return true;
    // Only the first broken combination is reported, even when several rules fail.
    Show(std::string(broken.front()->dialogMessage), MsgBox::OkOnly);
    return false;
}

bool CommonConfigAdvanced::ApplySettings() {
    // Cleared on each call, so a refusal from an earlier apply cannot hide the generic message.
    boxRefused_ = false;
    try {
        // Refusals that keep everything as it was.
        if (!CsvChoicesHold()) return false;
        // Every page is checked before any page applies, so a refusal leaves the configuration
        // untouched.
        for (SettingsPage* page : pages_) {
            if (!page->RunCheck()) {
                boxRefused_ = page->BoxRefused();
                return false;
            }
        }
        // Taken after the checks and before the writes, so RenewAfterSettingsChange can compare
        // the old settings in use with the new ones.
        const SettingsInUse before = SettingsInUse::Of(pw_.gConfiguration);
        for (SettingsPage* page : pages_) {
            if (!page->Apply()) return false;
        }
        protection_->ApplyOverwriteGuard();
        RenewAfterSettingsChange(pw_, before);
        emit settingsApplied();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A refused box has said what is wrong with it already.
void CommonConfigAdvanced::ApplyFailed() const {
    if (!boxRefused_) Show(kUnableToApply, MsgBox::Exclamation);
}

void CommonConfigAdvanced::ToolbarAction(const QString& key) {
    // Keys are compared in lower case, so "Save" and "SAVE" act the same; unknown keys do nothing.
    const QString k = key.toLower();
    if (k == QLatin1String("check")) {
        if (!ApplySettings()) ApplyFailed();
    } else if (k == QLatin1String("save")) {
        if (!ApplySettings()) {
            ApplyFailed();
        } else if (SaveConfiguration(pw_)) {
            Show("Saved successfully", MsgBox::Information);
        } else {
            Show("Unable to save configuration", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QStringLiteral("12045"))) Show("Unable to display help", MsgBox::Exclamation);
    } else if (k == QLatin1String("close")) {
        // Nothing is applied; what Load found stays while the dialog lives.
        hide();
    }
}

void CommonConfigAdvanced::ConfigureCaching() {
    // Runs modally: the dialog is destroyed once exec returns.
    CommonTypeConfigCache dialog(pw_, this);
    dialog.exec();
}

// The login reads the applied values: the typed ones are applied first.
void CommonConfigAdvanced::TestConnection() {
    // A second press while a login or Load is running does nothing, which also stops an apply from
    // rewriting the values that work reads.
    if (cloud_->CloudBusy()) return;
    if (!ApplySettings()) {
        ApplyFailed();
        return;
    }
    cloud_->TestLogin();
}

void CommonConfigAdvanced::CloudBusy(bool busy) {
    // The cloud work reads the process-wide cloud values, which an apply rewrites.
    for (const char* key : {"check", "save"}) Action(QString::fromLatin1(key))->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}
