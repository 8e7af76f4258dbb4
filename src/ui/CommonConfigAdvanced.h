#pragma once

#include <QDialog>
#include <vector>

struct ProcessWide;
class CloudConnectionPage;
class ProtectionPage;
class QAction;
class QTabWidget;
class QToolBar;
class SettingsPage;

// The program-wide options that belong neither to the Velm connection nor to
// the data files, one page per tab: logs and service monitoring, protection,
// re-connection, the performance throttle, the CSV output and variable-list
// files and the cloud connection for uploads. Apply stores the values in the
// configuration in memory and puts them to use in the running program at
// once (the CSV and cloud values, the log verbosity and retention); Save
// Settings also writes the file through the protected save.
class CommonConfigAdvanced : public QDialog {
    Q_OBJECT
public:
    explicit CommonConfigAdvanced(ProcessWide& pw, QWidget* parent = nullptr);
    // Waits for a Load or Test Connection still under way (its boxes are
    // still shown): its worker uses the process-wide objects.
    ~CommonConfigAdvanced() override;

    // Fills the pages from the configuration; false when a value could not
    // be read.
    bool RefreshFromConfig();
    // Checks the pages and writes the settings; each box then shows what was
    // stored. False when a rule between the CSV options refuses them or a
    // box holds text that cannot be used (nothing is written then); the
    // caller adds "Unable to apply settings" unless BoxRefused (whose
    // message named the box).
    bool ApplySettings();
    bool BoxRefused() const { return boxRefused_; }

    // What the toolbar button of `key` does ("check", "save", "help",
    // "close"; any letter case).
    void ToolbarAction(const QString& key);
    QAction* Action(const QString& key) const;

signals:
    // An apply succeeded: the running program uses the new values.
    void settingsApplied();

private:
    void BuildPages();
    QWidget* BuildCsvTab();
    void AddPage(SettingsPage* page, QTabWidget* tabs, const QString& caption);
    // The CSV output, variable list and upload switches, as the pages would
    // store them, against the rules between them; false after the refusal.
    bool CsvChoicesHold() const;
    void ConfigureCaching();
    void TestConnection();
    void CloudBusy(bool busy);
    void Show(const std::string& text, int style) const;
    void ApplyFailed() const;

    ProcessWide& pw_;
    QToolBar* myToolBar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // In the order of the apply, which is the order of the tabs.
    std::vector<SettingsPage*> pages_;
    ProtectionPage* protection_ = nullptr;
    CloudConnectionPage* cloud_ = nullptr;
    bool boxRefused_ = false;
};
