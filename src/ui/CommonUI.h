#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "foundation/ProcessWide.h"

class ActivityListModel;
class CommonUIConnectProgress;
class ImportController;
class IImportDialogs;
class QLabel;
class QListView;
class QMenu;
class QToolBar;
struct ImportRunSummary;
enum class ImportOutcome;
enum class ImportVariables;

// The interactive program's main window: toolbar, activity list, status bar
// and the menus that start imports, open the settings and tool windows,
// test the connection and open help. Imports and tests run on a worker
// thread; their activity lines reach the list through the window's thread.
class CommonUI : public QMainWindow, public IActivitySink {
    Q_OBJECT
public:
    explicit CommonUI(ProcessWide& pw, QWidget* parent = nullptr);
    ~CommonUI() override;

    // The window's load: toolbar images, the activity list's first lines,
    // the designation warning, the CSV input rule.
    void Load();
    // With CSV input on, the commands that need the database are disabled.
    void UpdateCsvInputCommands();

    // IActivitySink: from any thread.
    void AddActivity(const std::string& text, int level) override;
    void ClearActivityLog();

    // The dialogs an import asks through; the window's own unless a test
    // hands in others.
    void SetImportDialogs(IImportDialogs* dialogs) { dialogs_ = dialogs; }
    // Chooses the definition package (from the folder given; "" when
    // cancelled); the window's file dialog unless a test hands in another.
    void SetPackageChooser(std::function<QString(const QString& folder)> chooser) {
        packageChooser_ = std::move(chooser);
    }

    // Opening another program folder: `open` starts the program anew on the
    // folder it is given (after this window has closed). Without it the File
    // menu offers no folders.
    void SetFolderSwitch(std::function<void(const std::string& folder)> open);
    // Where the installed collectors are looked for: the package's folder
    // unless a test hands in another.
    void SetCollectorsRoot(std::string root) { collectorsRoot_ = std::move(root); }
    // Chooses a program folder (from the folder given; "" when cancelled);
    // the window's folder dialog unless a test hands in another.
    void SetFolderChooser(std::function<QString(const QString& folder)> chooser) {
        folderChooser_ = std::move(chooser);
    }
    // Why a folder cannot be opened ("" when it can): the user cannot write
    // there. A test can hand in its own answer.
    void SetFolderCheck(std::function<std::string(const std::string& folder)> check) {
        folderCheck_ = std::move(check);
    }
    // Opens another program folder, as the File menu does: not while a
    // command runs, nor a folder the user cannot write (a message says why
    // and what to do; the window stays on its folder).
    void OpenProgramFolder(const std::string& folder);
    // Fills File > Open Collector from the collectors installed now (also
    // each time the File menu opens).
    void RefreshCollectorMenu();

    // A menu or toolbar action by its name ("mnuFileImportAll", "wizard").
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QMenu* Menu(const QString& name) const { return menus_.value(name); }
    QToolBar* ToolBar() const { return toolBar_; }
    ActivityListModel* Activity() const { return activity_; }
    QListView* ActivityView() const { return list_; }
    ImportController* Controller() const { return controller_; }
    QString StatusText() const;
    QString OutcomeText() const;

    // The commands, as the menus and the toolbar run them. Import All of the
    // File menu takes the variables linked in Velm; the toolbar's those
    // configured (the CSV variable list when CSV input is on).
    void ImportAll(bool testMode);
    void ImportConfigured(bool testMode);
    void ImportSelectedVariables(bool testMode);
    void TestConnection();
    void SaveAllConfiguration();
    void StopImport();
    // Ends the program: at once, or after the running import has stopped
    // between two slots (no question asked; the process was told to end).
    void StopAndClose();

signals:
    // A command that ran on the worker thread has ended.
    void commandFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    QAction* NewAction(const QString& name, const QString& caption, std::function<void()> run);
    void RunImport(bool testMode, ImportVariables variables);
    void ShowOutcome(ImportOutcome outcome, const ImportRunSummary& summary, bool testMode, bool stopped);
    void OpenServiceLogView();
    void UploadDefinition();
    void OpenSupportPage(const QString& title, const char* path);
    void ShowHelp(const QString& topic);
    void BusyChanged(bool busy);
    void ChooseProgramFolder();
    // True (after a message saying why) while a command runs.
    bool RefuseFolderChangeWhileBusy(const std::string& target);

    ProcessWide& pw_;
    ActivityListModel* activity_;
    QListView* list_;
    QToolBar* toolBar_ = nullptr;
    QLabel* status_;
    QLabel* outcome_;
    ImportController* controller_;
    IImportDialogs* dialogs_ = nullptr;
    CommonUIConnectProgress* progress_ = nullptr;
    std::unique_ptr<IImportDialogs> ownDialogs_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    bool closeWhenDone_ = false;
    std::function<QString(const QString&)> packageChooser_;
    std::function<void(const std::string&)> folderSwitch_;
    std::string collectorsRoot_;
    std::function<QString(const QString&)> folderChooser_;
    std::function<std::string(const std::string&)> folderCheck_;
};

// The window's caption: "X27350 <description> v<major>.<minor>.<revision> - Interactive Mode",
// after the program folder when one is given ("/var/lib/x27350 - X27350 ...").
QString InteractiveCaption(const QString& programFolder = QString());
