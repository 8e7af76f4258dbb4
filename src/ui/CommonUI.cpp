/*
 * The interactive main window: an activity list, a menu bar and a toolbar over one
 * ImportController that runs each long command on a worker. BuildActions registers every menu
 * command by name in actions_. BuildMenus, BuildToolBar and UpdateCsvInputCommands then look those
 * actions up by name, so BuildActions must run first. Load registers the window in pw_ as the
 * activity sink and connect-progress handler, and the destructor removes them after the controller
 * has stopped. The controller's busyChanged signal drives which commands are enabled. Lines logged
 * from any thread reach the list on the GUI thread. Switching program folder goes through the
 * folderSwitch_ callback and is refused while a command runs.
 */
#include "ui/CommonUI.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "base/TextForms.h"
#include "foundation/CollectorAccess.h"
#include "foundation/CollectorFolders.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"
#include "import/ImportRun.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "orchestration/ImportDialogs.h"
#include "orchestration/ImportOrchestration.h"
#include "targetdb/CommonDefUpload.h"
#include "ui/ActivityListModel.h"
#include "ui/CommonConfigAdvanced.h"
#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigKorvanVelm.h"
#include "ui/CommonConfigNTSvc.h"
#include "ui/CommonHelpAbout.h"
#include "ui/CommonLastRunViewer.h"
#include "ui/CommonTestSource.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/CustomConfig.h"
#include "ui/GuiImportDialogs.h"
#include "ui/GuiThread.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/ImportController.h"
#include "ui/ServiceViews.h"

namespace {
// Shown by Load when the interface id is missing or rounds to zero and CSV input is off.
const char* const kNoDesignation =
    "WARNING : No designation has been made for this collector instance. Use 'Configuration\\Collector "
    "Configuration' to set it.";
// Collector Configuration is off while the variables come from the CSV file.
const char* const kNoDesignationCsvInput =
    "WARNING : No designation has been made for this collector instance. CSV input is on, so imports from the CSV "
    "variable list do not need one; imports from Korvan Velm do. To set it, clear 'Input Variables from CSV (Bypass "
    "Velm)' in 'Configuration\\Advanced Configuration' (tab Output to CSV, Input CSV File) and apply, then use "
    "'Configuration\\Collector Configuration'; or run x27350-cli config "
    "'KORVANVELM\\Y5_SERVER_INTERFACE_ID=ID'.";
}  // namespace

// For example, the folder "/data/c1" gives "/data/c1 - " followed by the caption; an empty folder
// gives the caption alone, as the constructor uses before Load knows the folder.
QString InteractiveCaption(const QString& programFolder) {
    using namespace ProgramIdentity;
    // The first arg call fills %1 and %2 with the two strings; Major, Minor and Revision then fill
    // %3, %4 and %5 in turn.
    const QString caption = QStringLiteral("%1 %2 v%3.%4.%5 - Interactive Mode")
                                .arg(QString::fromLatin1(Designation), QString::fromLatin1(Description))
                                .arg(Major)
                                .arg(Minor)
                                .arg(Revision);
    // The folder first: a window list cuts long captions at the end.
    return programFolder.isEmpty() ? caption : programFolder + QStringLiteral(" - ") + caption;
}

// collectorsRoot_ starts at the package root; RefreshCollectorMenu lists the installed collectors
// under it.
CommonUI::CommonUI(ProcessWide& pw, QWidget* parent)
    : QMainWindow(parent),
      pw_(pw),
      activity_(new ActivityListModel(this)),
      list_(new QListView(this)),
      status_(new QLabel(this)),
      outcome_(new QLabel(this)),
      controller_(new ImportController(pw, this)),
      collectorsRoot_(CollectorFolders::PackageRoot) {
    setObjectName(QStringLiteral("CommonUI"));
    setWindowTitle(InteractiveCaption());
    list_->setObjectName(QStringLiteral("lstActivityLog"));
    list_->setModel(activity_);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Extended selection lets several lines be selected for Copy.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Uniform row sizes spare the view from measuring every line of a long log.
    list_->setUniformItemSizes(true);
    setCentralWidget(list_);
    // The selected line's full text goes to the status bar.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { status_->setText(current.data().toString()); });
    // status_ shows the selected line's text; outcome_, added as a permanent widget on the right,
    // shows the last import's outcome.
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setToolTip(tr("Most Recent Activity"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(outcome_);
    // Lines can be copied: the selection, one line each.
    auto* copy = new QAction(tr("Copy"), list_);
    copy->setShortcut(QKeySequence::Copy);
    // Limited to the list widget, so Ctrl+C copies lines only while the list has focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        QStringList lines;
        QModelIndexList rows = list_->selectionModel()->selectedRows();
        // selectedRows comes in the order lines were selected; sorting by index puts them back in
        // list order.
        std::sort(rows.begin(), rows.end());
        // As added, tabs and all: pasted into a sheet, name and value land in cells of their own.
        for (const QModelIndex& i : rows) lines << i.data(ActivityListModel::RawTextRole).toString();
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });
    // With ActionsContextMenu, Copy also appears on the list's right-click menu.
    list_->addAction(copy);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The order matters: menus and the toolbar fetch actions from actions_ by name, so the actions
    // must exist first.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    // dialogs_ points at the owned GuiImportDialogs; RunImport hands it to each import request.
    ownDialogs_ = std::make_unique<GuiImportDialogs>(pw, this);
    dialogs_ = ownDialogs_.get();
    progress_ = new CommonUIConnectProgress(pw, this);
    // Every change between busy and idle enables or disables commands again.
    connect(controller_, &ImportController::busyChanged, this, &CommonUI::BusyChanged);
    connect(controller_, &ImportController::finished, this, [this] {
        emit commandFinished();
        // closeWhenDone_ is set by closeEvent or StopAndClose; close() then goes through
        // closeEvent again.
        if (closeWhenDone_) close();
    });
    resize(900, 560);
}

// Stops and waits for a running command before the window goes away, because the command reports
// through the pointers cleared below.
CommonUI::~CommonUI() {
    controller_->RequestStop();
    controller_->Wait();
    // Each pointer is cleared only if it still points here, so one set by another window is left
    // alone.
    if (pw_.activitySink == this) pw_.activitySink = nullptr;
    if (pw_.connectProgress == progress_) pw_.connectProgress = nullptr;
}

// Every action created here is kept in actions_ under its name, which menus, the toolbar and
// UpdateCsvInputCommands use to find it.
QAction* CommonUI::NewAction(const QString& name, const QString& caption, std::function<void()> run) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    actions_.insert(name, action);
    return action;
}

void CommonUI::BuildActions() {
    NewAction("mnuFileImportAll", tr("Import &All"), [this] { ImportAll(false); });
    NewAction("mnuFileImportVariables", tr("Import For Selected &Variables"),
              [this] { ImportSelectedVariables(false); });
    NewAction("mnuStopImport", tr("&Stop Import"), [this] { StopImport(); });
    NewAction("mnuFileOpenFolder", tr("Open Program &Folder..."), [this] { ChooseProgramFolder(); });
    NewAction("mnuExit", tr("E&xit"), [this] { close(); });
    NewAction("mnuKorvanSettings", tr("&Connection to Korvan Velm"),
              [this] { CommonConfigKorvanVelm(pw_, this).exec(); });
    NewAction("mnuCollector", tr("Co&llector Configuration"), [this] { CommonConfigCollector(pw_, this).exec(); });
    NewAction("mnuSourceSettings", tr("&Source Configuration"), [this] { CustomConfig(pw_, this).exec(); });
    NewAction("mnuNtConfig", tr("Automated &Import Configuration"), [this] { CommonConfigNTSvc(pw_, this).exec(); });
    NewAction("mnuKorvanOptions", tr("&Advanced Configuration"), [this] {
        CommonConfigAdvanced dialog(pw_, this);
        // Applying can switch CSV input on or off.
        connect(&dialog, &CommonConfigAdvanced::settingsApplied, this, &CommonUI::UpdateCsvInputCommands);
        dialog.exec();
    });
    NewAction("mnuSaveConfig", tr("Sa&ve All Configuration"), [this] { SaveAllConfiguration(); });
    NewAction("mnuNTActLog", tr("&Activity Log View"), [this] { OpenServiceLogView(); });
    NewAction("mnuNTstatus", tr("&Status And Control"), [this] { CommonNTControl(pw_, this).exec(); });
    NewAction("mnuLastRun", tr("&Last Run Dates"), [this] { CommonLastRunViewer(pw_, this).exec(); });
    NewAction("mnuTestSource", tr("&Source Read Test"), [this] { CommonTestSource(pw_, this).exec(); });
    NewAction("mnuTestKorvanVelmCnn", tr("Test &Connection to Korvan Velm"), [this] { TestConnection(); });
    NewAction("mnuTestImportAll", tr("Test Import &All"), [this] { ImportAll(true); });
    NewAction("mnuTestSelectedVars", tr("Test Import For Selected &Variables"),
              [this] { ImportSelectedVariables(true); });
    NewAction("mnuUploadDef", tr("&Upload definition file to Korvan Velm"), [this] { UploadDefinition(); });
    NewAction("mnuSupReleaseNotes", tr("&Release Notes Online"),
              [this] { OpenSupportPage(tr("Online Release Notes"), ProgramIdentity::ReleaseNotesPage); });
    NewAction("mnuSupUpdates", tr("Check For &Updates Online"),
              [this] { OpenSupportPage(tr("Check New Update Packages"), ProgramIdentity::UpdatesPage); });
    // Each entry gives an action name, a caption and the help topic passed to ShowHelp.
    const QList<std::pair<const char*, QPair<QString, QString>>> help = {
        {"mnuContent", {tr("&Contents"), "12036"}},
        {"mnuStepbyStep", {tr("&Step-by-step Configuration Instructions"), "12069"}},
        {"mnuChapIntro", {tr("&Introduction"), "5S1B3V"}},
        {"mnuHelpHowTo", {tr("&How To's"), "5I1K3Y"}},
        {"mnuHelpMain", {tr("&Main Menu"), "3X4C7B"}},
        {"mnuRNinterface", {tr("&Interface"), "12936"}},
        {"mnuRNType", {tr("&Type"), "12068"}},
        {"mnuRNplatform", {tr("&Platform"), "12033"}},
        {"mnuChapInterTopics", {tr("In&terface Specific Topics"), "0S6D8F"}},
    };
    for (const auto& [name, item] : help) {
        // The topic is captured by value, because item is gone once the loop ends.
        const QString topic = item.second;
        NewAction(QString::fromLatin1(name), item.first, [this, topic] { ShowHelp(topic); });
    }
    NewAction("mnuAbout", tr("&About"), [this] { CommonHelpAbout(this).exec(); });
    // Stop starts disabled; UpdateCsvInputCommands enables it only while a command is busy.
    actions_.value("mnuStopImport")->setEnabled(false);
    actions_.value("mnuExit")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions_.value("mnuContent")->setShortcut(QKeySequence(Qt::Key_F1));
}

void CommonUI::BuildMenus() {
    // Creates a top-level menu, or a submenu when parent is given, and records it in menus_ by
    // name for later lookups.
    auto menu = [this](const QString& name, const QString& caption, QMenu* parent = nullptr) {
        QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(name);
        menus_.insert(name, m);
        return m;
    };
    // A "-" entry adds a separator; any other entry adds the registered action of that name.
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (QString::fromLatin1(n) == QLatin1String("-"))
                m->addSeparator();
            else
                m->addAction(actions_.value(QString::fromLatin1(n)));
        }
    };
    QMenu* file = menu("mnuFile", tr("&File"));
    add(file, {"mnuFileImportAll", "mnuFileImportVariables", "-", "mnuStopImport", "-"});
    // An empty submenu here; RefreshCollectorMenu fills it each time the File menu opens.
    menu("mnuFileCollectors", tr("Open &Collector"), file);
    add(file, {"mnuFileOpenFolder", "-", "mnuExit"});
    // The collectors installed may have changed since the menu last opened.
    connect(file, &QMenu::aboutToShow, this, &CommonUI::RefreshCollectorMenu);
    add(menu("mnuSettings", tr("&Configuration")), {"mnuKorvanSettings", "mnuCollector", "mnuSourceSettings",
                                                    "mnuNtConfig", "mnuKorvanOptions", "-", "mnuSaveConfig"});
    add(menu("mnuNTmain", tr("&Automated Import")), {"mnuNTActLog", "mnuNTstatus", "mnuLastRun"});
    add(menu("mnuTest", tr("&Test")),
        {"mnuTestSource", "-", "mnuTestKorvanVelmCnn", "mnuTestImportAll", "mnuTestSelectedVars"});
    add(menu("mnuUtilities", tr("&Utilities")), {"mnuUploadDef"});
    add(menu("mnuSupport", tr("&Support")), {"mnuSupReleaseNotes", "mnuSupUpdates"});
    QMenu* help = menu("mnuHelp", tr("&Help"));
    add(help, {"mnuContent"});
    QMenu* chapters = menu("mnuChapters", tr("Cha&pters"), help);
    add(chapters, {"mnuStepbyStep", "mnuChapIntro", "mnuHelpHowTo", "mnuHelpMain"});
    add(menu("mnuHelpRN", tr("&Release Notes"), chapters), {"mnuRNinterface", "mnuRNType", "mnuRNplatform"});
    add(chapters, {"mnuChapInterTopics"});
    add(help, {"-", "mnuAbout"});
}

// Toolbar buttons are registered in actions_ like menu items, under keys such as "wizard" and
// "stop".
void CommonUI::BuildToolBar() {
    toolBar_ = addToolBar(tr("Main"));
    toolBar_->setObjectName(QStringLiteral("myToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [this](const QString& key, const QString& caption, const QString& tip, std::function<void()> run) {
        QAction* a = NewAction(key, caption, std::move(run));
        // A button with an empty tip uses its caption as the tooltip.
        a->setToolTip(tip.isEmpty() ? caption : tip);
        toolBar_->addAction(a);
        return a;
    };
    button("wizard", tr("Import All"), tr("Imports Data For a Specified Date Range"),
           [this] { ImportConfigured(false); });
    button("selectvar", tr("Import For Vars"), tr("Imports Data For a Set of Variables"), [this] {
        // Does nothing while CSV input is on; UpdateCsvInputCommands also disables this button
        // then.
        if (!pw_.gCsvInput) ImportSelectedVariables(false);
    });
    button("stop", tr("Stop"), tr("Stops the running import after the current time slot"), [this] {
        StopImport();
    })->setEnabled(false);
    button("setup", tr("Activity Log View"), QString(), [this] { OpenServiceLogView(); });
    button("help", tr("Help"), tr("Displays Interface Documentation and Help"), [this] { ShowHelp("12036"); });
    button("kvelm", tr("About ..."), tr("Displays Information about this interface version"),
           [this] { CommonHelpAbout(this).exec(); });
    button("exit", tr("Exit"), QString(), [this] { close(); });
    // The window's Import All (of the variables configured) by key as well.
    actions_.value("wizard")->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_I)});
}

// Registers this window in pw_ so that activity lines and connect progress reach it; call this
// once the window is built.
void CommonUI::Load() {
    pw_.activitySink = this;
    pw_.connectProgress = progress_;
    IconManager::initToolbar(toolBar_);
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    const QString folder = QString::fromStdString(pw_.programFolder);
    setWindowTitle(InteractiveCaption(folder));
    // Cleared first, so the header lines below start the list.
    ClearActivityLog();
    // Which collector this window configures; the session log's header names the folder already.
    const std::string service(TextForms::Trim(pw_.gConfiguration.item(Key::InstanceServiceName)));
    activity_->Add("Program folder: " + pw_.programFolder +
                   (service.empty() ? " (no service named in OPTIONS\\INSTANCE_SERVICE_NAME)"
                                    : " (service " + service + ")"));
    // The service's folder exists but is closed to this user: say so before anything is changed here.
    if (!pw_.programFolderNote.empty()) activity_->Add("Note: " + pw_.programFolderNote + ".");
    LogActivity(pw_, "Configuration loaded from " + pw_.gConfiguration.path(), 0);
    // No designation means a missing or non-numeric id, or one that rounds half-even to 0: "0.4"
    // rounds to 0 and warns, "0.6" rounds to 1 and does not.
    const auto id = TextForms::ParseNumber(pw_.gConfiguration.item(Key::Y5ServerInterfaceId));
    if (!id || TextForms::RoundHalfEven(*id) == 0) {
        // Straight into the list: advice for the person at the screen, not a logged event.
        for (const char* line :
             {pw_.gCsvInput ? kNoDesignationCsvInput : kNoDesignation,
              "Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help"}) {
            // Making each added line current leaves the last one, the help pointer, selected and
            // copied into the status bar by the currentChanged handler.
            list_->setCurrentIndex(activity_->Add(line));
        }
    }
    UpdateCsvInputCommands();
    RefreshCollectorMenu();
}

// While no callback is set, the collector submenu and Open Program Folder stay hidden.
void CommonUI::SetFolderSwitch(std::function<void(const std::string& folder)> open) {
    folderSwitch_ = std::move(open);
    RefreshCollectorMenu();
}

// The submenu is cleared and rebuilt each time, so it lists the collectors installed at that
// moment.
void CommonUI::RefreshCollectorMenu() {
    QMenu* collectors = menus_.value("mnuFileCollectors");
    const bool offered = static_cast<bool>(folderSwitch_);
    collectors->menuAction()->setVisible(offered);
    actions_.value("mnuFileOpenFolder")->setVisible(offered);
    collectors->clear();
    if (!offered) return;
    // Folders are compared in normalised form, so two spellings of the same folder count as one.
    const std::string current = CollectorFolders::Normalised(pw_.programFolder);
    bool choice = false;
    int n = 0;
    for (const CollectorFolders::Collector& c : CollectorFolders::Installed(collectorsRoot_)) {
        ++n;
        const QString unit = c.unit.empty() ? tr("no service unit can have this name") : QString::fromStdString(c.unit);
        // '&' is doubled so the menu shows it literally instead of taking it as a mnemonic marker.
        QString text = QString::fromStdString(c.folder).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                       QStringLiteral("  (") + unit + QLatin1Char(')');
        // Only the first nine entries get a mnemonic; for example, n = 3 gives "&3 " in front of
        // the folder.
        if (n <= 9) text = QStringLiteral("&%1 ").arg(n) + text;
        QAction* entry = collectors->addAction(text);
        entry->setObjectName(QStringLiteral("mnuCollector%1").arg(n));
        entry->setCheckable(true);
        entry->setChecked(c.folder == current);
        // True once any installed collector is not the current folder.
        choice = choice || c.folder != current;
        const std::string folder = c.folder;
        connect(entry, &QAction::triggered, this, [this, entry, folder] {
            // Only the folder the window is on stays checked, whatever comes of the choice.
            entry->setChecked(CollectorFolders::Normalised(pw_.programFolder) == folder);
            OpenProgramFolder(folder);
        });
    }
    // Offered where there is somewhere else to go.
    collectors->setEnabled(choice);
}

// Returns false when idle. When busy, it shows a message and returns true, adding the Stop Import
// hint only when the running command's name contains "import".
bool CommonUI::RefuseFolderChangeWhileBusy(const std::string& target) {
    if (!controller_->Busy()) return false;
    // The running command reads this folder's configuration and may hold its run lock.
    const QString what = controller_->Running();
    const bool import = what.contains(QStringLiteral("import"));
    pw_.gMsgBoxHandler.ZepMsgBox("The window cannot open " + target + " while the " + what.toStdString() + " runs on " +
                                     CollectorFolders::Normalised(pw_.programFolder) + "; open it when that has ended." +
                                     (import ? " File > Stop Import ends the import after the current time slot." : ""),
                                 MsgBox::Exclamation, std::string("Open Program Folder"));
    return true;
}

void CommonUI::ChooseProgramFolder() {
    if (!folderSwitch_ || RefuseFolderChangeWhileBusy("another program folder")) return;
    const QString current = QString::fromStdString(pw_.programFolder);
    // folderChooser_ replaces the file dialog when set; an empty result means nothing was chosen.
    const QString chosen = folderChooser_
                               ? folderChooser_(current)
                               : QFileDialog::getExistingDirectory(this, tr("Open Program Folder"), current,
                                                                   QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty()) OpenProgramFolder(chosen.toStdString());
}

// Steps, in order: normalise, ignore the current folder, refuse while busy, check access, then log
// and switch.
void CommonUI::OpenProgramFolder(const std::string& chosen) {
    if (!folderSwitch_ || chosen.empty()) return;
    const std::string folder = CollectorFolders::Normalised(chosen);
    const std::string current = CollectorFolders::Normalised(pw_.programFolder);
    if (folder == current) return;
    if (RefuseFolderChangeWhileBusy(folder)) return;
    // folderCheck_ replaces the access check when set; an empty string means the folder may be
    // opened.
    const std::string refusal =
        folderCheck_ ? folderCheck_(folder) : CollectorAccess::FolderOpenRefusal(folder, current);
    if (!refusal.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox(refusal, MsgBox::Exclamation, std::string("Open Program Folder"));
        return;
    }
    // Logged before the switch, since the callback starts the program anew in the other folder.
    LogActivity(pw_, "Opening the program folder " + folder + ": the program starts anew there.", 0);
    folderSwitch_(folder);
}

// The first group needs database input (CSV input off) and an idle controller; the second needs
// only an idle controller; Stop is enabled only while busy.
void CommonUI::UpdateCsvInputCommands() {
    const bool busy = controller_->Busy();
    const bool database = !pw_.gCsvInput;
    for (const char* name : {"selectvar", "mnuFileImportVariables", "mnuKorvanSettings", "mnuCollector",
                             "mnuTestKorvanVelmCnn", "mnuTestSelectedVars", "mnuUploadDef"}) {
        actions_.value(QString::fromLatin1(name))->setEnabled(database && !busy);
    }
    // The import, test and settings commands wait while a command runs.
    for (const char* name : {"wizard", "mnuFileImportAll", "mnuSourceSettings", "mnuKorvanOptions", "mnuSaveConfig",
                             "mnuTestSource", "mnuTestImportAll", "mnuNtConfig"}) {
        actions_.value(QString::fromLatin1(name))->setEnabled(!busy);
    }
    // The automated-import menu stays enabled whatever runs.
    menus_.value("mnuNTmain")->setEnabled(true);
    actions_.value("stop")->setEnabled(busy);
    actions_.value("mnuStopImport")->setEnabled(busy);
}

void CommonUI::BusyChanged(bool) { UpdateCsvInputCommands(); }

// The line is copied into the call; with AutoConnection it runs at once on the GUI thread and is
// queued from any other thread. The level is ignored.
void CommonUI::AddActivity(const std::string& text, int /*level*/) {
    QMetaObject::invokeMethod(
        this,
        [this, line = text] {
            const QModelIndex added = activity_->Add(line);
            list_->setCurrentIndex(added);
            list_->scrollTo(added);
        },
        Qt::AutoConnection);
}

void CommonUI::ClearActivityLog() {
    activity_->Clear();
    status_->clear();
}

QString CommonUI::StatusText() const { return status_->text(); }
QString CommonUI::OutcomeText() const { return outcome_->text(); }

// run executes on the controller's worker; stop is the controller's stop test, and the result is
// queued back to the GUI thread for ShowOutcome.
void CommonUI::RunImport(bool testMode, ImportVariables variables) {
    outcome_->setText(testMode ? tr("Test import running...") : tr("Import running..."));
    const auto run = [this, testMode, variables](const std::function<bool()>& stop) {
        ImportRequest request;
        request.variables = variables;
        request.testMode = testMode;
        request.hooks.shouldStop = stop;
        request.dialogs = dialogs_;
        // Only the GUI dialogs can ask for a super-user login.
        if (auto* gui = dynamic_cast<GuiImportDialogs*>(dialogs_)) request.superUserLogin = gui->SuperUserLoginAsker();
        ImportRunSummary summary;
        request.summary = &summary;
        const ImportOutcome outcome = ImportAsRequested(pw_, request);
        // Checked after the import returns: a stop requested during the run marks the outcome as
        // stopped.
        const bool stopped = stop();
        if (stopped) {
            LogActivity(pw_,
                        "The import was stopped on request; the last-run date of the unfinished facility is not "
                        "stored.",
                        0);
        }
        QMetaObject::invokeMethod(
            this, [this, outcome, summary, testMode, stopped] { ShowOutcome(outcome, summary, testMode, stopped); },
            Qt::QueuedConnection);
    };
    // Start returns false when it does not start, for example while another command runs; the
    // "running" text is then removed.
    if (!controller_->Start(QStringLiteral("interactive import"), true, run)) outcome_->clear();
}

// The cases are tried in order: stopped, not run, failed, incomplete, complete. A success that
// read nothing counts as FAILED; for example, Succeeded with HasProblems gives INCOMPLETE.
void CommonUI::ShowOutcome(ImportOutcome outcome, const ImportRunSummary& summary, bool testMode, bool stopped) {
    const QString kind = testMode ? tr("Test import") : tr("Import");
    QString text;
    if (stopped)
        text = tr("%1 stopped: values are missing").arg(kind);
    else if (outcome == ImportOutcome::NotStarted || outcome == ImportOutcome::NothingToImport)
        text = tr("%1 not run").arg(kind);
    else if (outcome != ImportOutcome::Succeeded || summary.ReadNothing())
        text = tr("%1 FAILED: see the activity list").arg(kind);
    else if (summary.HasProblems())
        text = tr("%1 INCOMPLETE: values are missing, see the activity list").arg(kind);
    else
        text = tr("%1 complete").arg(kind);
    outcome_->setText(text);
}

// Menu Import All imports the variables linked in Korvan Velm.
void CommonUI::ImportAll(bool testMode) { RunImport(testMode, ImportVariables::LinkedInVelm); }

void CommonUI::ImportConfigured(bool testMode) { RunImport(testMode, ImportVariables::Configured); }

// Imports the variables picked in Korvan Velm.
void CommonUI::ImportSelectedVariables(bool testMode) { RunImport(testMode, ImportVariables::PickedInVelm); }

void CommonUI::TestConnection() {
    controller_->Start(QStringLiteral("connection test"), false,
                       [this](const std::function<bool()>&) { TestVelmConnection(pw_); });
}

void CommonUI::SaveAllConfiguration() {
    if (SaveConfiguration(pw_))
        pw_.gMsgBoxHandler.ZepMsgBox("Saved successfully", MsgBox::Information);
    else
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
}

void CommonUI::StopImport() {
    if (!controller_->Busy()) return;
    controller_->RequestStop();
    LogActivity(pw_, "Stop requested: the import ends after the current time slot.", 0);
}

// The upload runs on the worker; the package dialog is brought to the GUI thread through
// RunOnGuiThread, and the cursor changes are queued there.
void CommonUI::UploadDefinition() {
    controller_->Start(QStringLiteral("definition upload"), false, [this](const std::function<bool()>&) {
        CommonDefUpload::FrontEnd frontEnd;
        frontEnd.choosePackage = [this](const std::string& folder) -> std::optional<std::string> {
            return RunOnGuiThread(this, [this, &folder]() -> std::optional<std::string> {
                const QString file =
                    packageChooser_ ? packageChooser_(QString::fromStdString(folder))
                                    : QFileDialog::getOpenFileName(this, tr("Upload definition file to Korvan Velm"),
                                                                   QString::fromStdString(folder),
                                                                   tr("Definition packages (*.zip);;All files (*)"));
                // Cancelling the dialog gives no package, which the upload reports as Cancelled.
                if (file.isEmpty()) return std::nullopt;
                return file.toStdString();
            });
        };
        frontEnd.busy = [this](bool busy) {
            QMetaObject::invokeMethod(
                this,
                [busy] {
                    if (busy)
                        QApplication::setOverrideCursor(Qt::WaitCursor);
                    else
                        QApplication::restoreOverrideCursor();
                },
                Qt::QueuedConnection);
        };
        const CommonDefUpload::Result result = CommonDefUpload::UploadCurrentDefinition(pw_, frontEnd);
        // A package not chosen is no failure.
        if (!result.stored() && result.outcome != CommonDefUpload::Outcome::Cancelled) {
            pw_.gMsgBoxHandler.ZepMsgBox("Failed to upload", MsgBox::OkOnly);
            LogActivity(pw_, "Upload Failed.", 0);
        }
    });
}

// Each call opens a new log view that deletes itself when closed.
void CommonUI::OpenServiceLogView() {
    // Modeless, and several may be open.
    auto* view = new CommonNTActivity(pw_, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

// While busy, this stops the import and closes up to ten modal widgets, processing events after
// each, so that a question the import waits on gets Cancel and the import can end. The finished
// handler then closes the window through closeWhenDone_.
void CommonUI::StopAndClose() {
    if (controller_->Busy()) {
        closeWhenDone_ = true;
        StopImport();
        // A question the import is waiting on is answered with Cancel, so it can end.
        for (int i = 0; i < 10; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) break;
            modal->close();
            QApplication::processEvents();
        }
        return;
    }
    close();
}

void CommonUI::OpenSupportPage(const QString& title, const char* path) {
    // OK opens the maker's site followed by path in the browser; Cancel does nothing.
    const int answer = pw_.gMsgBoxHandler.ZepMsgBox("The maker's online pages will be opened in your web browser (" +
                                                        std::string(ProgramIdentity::MakerSite) +
                                                        "). No information is transmitted from this computer.",
                                                    MsgBox::OkCancel | MsgBox::Question, title.toStdString());
    if (answer == MsgBox::IdOk)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(ProgramIdentity::MakerSite) + QString::fromLatin1(path)));
}

void CommonUI::ShowHelp(const QString& topic) { ShowHelpTopic(this, topic); }

// When idle, closing quits the whole application. While a close is already pending, the event is
// ignored. Otherwise the user is asked, and Yes sets closeWhenDone_ and requests a stop.
void CommonUI::closeEvent(QCloseEvent* event) {
    if (!controller_->Busy()) {
        // Exit ends the program at once, whatever other windows are open.
        event->accept();
        QCoreApplication::quit();
        return;
    }
    if (closeWhenDone_) {
        event->ignore();
        return;
    }
    const int answer = pw_.gMsgBoxHandler.ZepMsgBox(
        "An import is running. Stop it after the current time slot and close the program?",
        MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2, std::string("Import running"));
    // Ignored in both cases: the window closes later, from the finished handler.
    event->ignore();
    if (answer != MsgBox::IdYes) return;
    closeWhenDone_ = true;
    StopImport();
}
