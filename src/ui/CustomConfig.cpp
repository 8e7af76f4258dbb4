/*
 * Dialog with two settings pages in tabs, a toolbar with Apply, Save, Help and Close, and a status
 * line. The columns page asks picker_ to choose, and picker_ reads the data file list from the
 * files page, so the two pages are linked through it; a folder change on the files page rebuilds
 * the picker. Toolbar clicks go through ButtonClick. Apply and Save both run ApplySettings, which
 * checks every box on both pages before storing any value and then passes the change on to the
 * running program; Save also writes the configuration file.
 */
#include "ui/CustomConfig.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "orchestration/SettingsChange.h"
#include "ui/ColumnMappingsPage.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtText.h"
#include "ui/SourceFilesPage.h"

CustomConfig::CustomConfig(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      myToolBar_(new QToolBar(this)),
      tabs_(new QTabWidget(this)),
      files_(new SourceFilesPage(pw, this)),
      columns_(new ColumnMappingsPage(
          pw, [this](const QString& title, long current) { return picker_.Pick(title, current); }, this)),
      lblstatus2_(new QLabel(this)),
      picker_(pw, this, [this] { return files_->DataFiles(); }) {
    setObjectName(QStringLiteral("CustomConfig"));
    setWindowTitle(tr("Source Configuration"));
    IconManager::InitForm(this, QStringLiteral("SETUP"));
    PrepareDialogToolBar(myToolBar_);
    AddSettingsButtons(myToolBar_, "close", [this](const QString& key) { ButtonClick(key); });
    IconManager::initToolbar(myToolBar_);

    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(files_, tr("Source File Configuration"));
    tabs_->addTab(columns_, tr("Column Mappings"));
    connect(files_, &SourceFilesPage::status, this, &CustomConfig::Status);
    // A new folder changes the data file list, so the picker is rebuilt from it.
    connect(files_, &SourceFilesPage::folderChanged, this, [this] { picker_.Recreate(); });

    lblstatus2_->setObjectName(QStringLiteral("lblstatus2"));
    lblstatus2_->setFrameShape(QFrame::StyledPanel);
    lblstatus2_->setFrameShadow(QFrame::Sunken);
    // One text line plus 8 pixels keeps the status panel from collapsing while it is empty.
    lblstatus2_->setMinimumHeight(lblstatus2_->fontMetrics().height() + 8);
    lblstatus2_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(tabs_, 1);
    body->addWidget(lblstatus2_);
    layout->addLayout(body, 1);

    // Loading runs after the status connection is made, so any status that files_ emits while
    // loading reaches the label.
    RefreshFromConfig();
}

CustomConfig::~CustomConfig() = default;

QAction* CustomConfig::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

void CustomConfig::Status(const QString& text) { lblstatus2_->setText(text); }

bool CustomConfig::RefreshFromConfig() {
    // Both pages always load: the files result is taken first, and columns_->Load stands first in
    // the && so a failed files load cannot skip it.
    const bool filesLoaded = files_->Load();
    const bool ok = columns_->Load() && filesLoaded;
    if (!ok) pw_.gMsgBoxHandler.ZepMsgBox("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
    // The picker is rebuilt even after a failed load.
    picker_.Recreate();
    return ok;
}

bool CustomConfig::ApplySettings() {
    boxRefused_ = false;
    // Every box is checked before anything is stored: a refusal names its
    // box and leaves the settings as they were.
    for (SettingsPage* page : {static_cast<SettingsPage*>(files_), static_cast<SettingsPage*>(columns_)}) {
        if (!page->RunCheck()) {
            // The page's BoxRefused tells ApplyFailed whether the page has already shown its own
            // message.
            boxRefused_ = page->BoxRefused();
            return false;
        }
    }
    // The settings in use before storing are captured here and passed to RenewAfterSettingsChange
    // below.
    const SettingsInUse before = SettingsInUse::Of(pw_.gConfiguration);
    bool ok = false;
    try {
        // columns_ is applied only if files_ succeeded; an exception from either is logged and
        // counts as a failure.
        ok = files_->Apply() && columns_->Apply();
    } catch (const std::exception& e) {
        pw_.gLog.WriteLog(std::string("Source settings not applied: ") + e.what(), 0);
        ok = false;
    }
    // What was stored reaches the running program, also from an apply that
    // stopped half-way.
    RenewAfterSettingsChange(pw_, before);
    return ok;
}

// A refused box has named itself already.
void CustomConfig::ApplyFailed() {
    if (!boxRefused_) pw_.gMsgBoxHandler.ZepMsgBox("Unable to apply settings", MsgBox::Exclamation);
}

void CustomConfig::ButtonClick(const QString& key) {
    // Keys are compared in lower case, so "Save" and "save" act alike.
    const QString k = key.toLower();
    ZEPmsgBoxHandler& boxes = pw_.gMsgBoxHandler;
    if (k == QLatin1String("check")) {
        if (ApplySettings()) {
            Status(tr("Settings Applied"));
        } else {
            ApplyFailed();
        }
    } else if (k == QLatin1String("save")) {
        if (!ApplySettings()) {
            ApplyFailed();
            return;
        }
        // The file is written only after a successful apply; if writing fails, the status still
        // reports the apply, because the values are already stored in memory.
        if (SaveConfiguration(pw_)) {
            boxes.ZepMsgBox("Saved successfully", MsgBox::Information);
            Status(tr("Settings Applied and Saved"));
        } else {
            boxes.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
            Status(tr("Settings Applied"));
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic))) {
            boxes.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("close")) {
        // The picker is closed before the dialog itself.
        picker_.Close();
        close();
    }
}
