#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/CloudLogin.h"

struct ProcessWide;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;

// The program-wide options that belong neither to the Velm connection nor to
// the data files: logs and service monitoring, protection, re-connection,
// the performance throttle, the CSV output and variable-list files and the
// cloud connection for uploads. Apply stores the values in the configuration
// in memory and puts them to use in the running program at once (the CSV
// and cloud values, the log verbosity and retention); Save Settings also
// writes the file through the protected save. Load and Test Connection reach
// the cloud service on a worker thread while their buttons wait.
class CommonConfigAdvanced : public QDialog {
    Q_OBJECT
public:
    // What "Set to Default" puts into the URL box.
    static constexpr const char* DefaultCloudUrl = "https://api-zepdm.nimbra.example";

    explicit CommonConfigAdvanced(ProcessWide& pw, QWidget* parent = nullptr);
    // Waits for a Load or Test Connection still under way (its boxes are
    // still shown): its worker uses the process-wide objects.
    ~CommonConfigAdvanced() override;

    // Fills the controls from the configuration; false when a value could
    // not be read.
    bool RefreshFromConfig();
    // Checks the controls and writes the settings. False when a rule between
    // the CSV options refuses them (nothing is written then) or a number is
    // too large to convert (what was stored before it stays stored); the
    // caller adds "Unable to apply settings".
    bool ApplySettings();
    // The plant id from the plant box's text, when a Load found plants; else
    // the id stays as it is.
    void LookUpPlantId();

    // What the toolbar button of `key` does ("check", "save", "help",
    // "close"; any letter case).
    void ToolbarAction(const QString& key);
    // The buttons.
    void BrowseOutputFolder();
    void BrowseInputFile();
    void SetDefaultUrl();
    void LoadPlants();
    void TestConnection();
    void ConfigureCaching();

    // The plant id that the next apply stores.
    const std::string& PlantId() const { return plantId_; }
    // What the last Load that answered found; nothing before the first.
    const std::optional<CloudLocations>& CloudLists() const { return lists_; }
    // True while a Load or a Test Connection waits for the cloud service.
    bool CloudBusy() const { return cloudBusy_; }

    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;
    QTabWidget* Tabs() const { return tabs_; }
    QTabWidget* CsvTabs() const { return csvTabs_; }

    // Monitoring
    QComboBox* o_log_level() const { return o_log_level_; }
    QLineEdit* o_log_keepdays() const { return o_log_keepdays_; }
    QLineEdit* o_ntservice_name() const { return o_ntservice_name_; }
    QLineEdit* o_display_status() const { return o_display_status_; }
    QLineEdit* o_display_log() const { return o_display_log_; }
    QLineEdit* o_display_bytes() const { return o_display_bytes_; }
    // Protection
    QCheckBox* o_require_interactive() const { return o_require_interactive_; }
    QCheckBox* o_protect_encrypt() const { return o_protect_encrypt_; }
    QCheckBox* o_protect_change() const { return o_protect_change_; }
    QCheckBox* chkOverwriteVELM() const { return chkOverwriteVELM_; }
    // Recovery
    QLineEdit* o_source_reconnect_total() const { return o_source_reconnect_total_; }
    QLineEdit* o_source_reconnect_second() const { return o_source_reconnect_second_; }
    QLineEdit* o_velm_reconnect_total() const { return o_velm_reconnect_total_; }
    QLineEdit* o_velm_reconnect_second() const { return o_velm_reconnect_second_; }
    // Source Caching, Unit Conversion, Additional Info
    QPushButton* LaunchCacheConfig() const { return LaunchCacheConfig_; }
    QPushButton* LaunchUnitConfig() const { return LaunchUnitConfig_; }
    QPushButton* LaunchAInfoConfig() const { return LaunchAInfoConfig_; }
    // Performance
    QRadioButton* optThrottleEnabled() const { return optThrottleEnabled_; }
    QRadioButton* optThrottleDisabled() const { return optThrottleDisabled_; }
    QGroupBox* PollWaitFrame() const { return pollWaitFrame_; }
    QLineEdit* txtPollWait() const { return txtPollWait_; }
    QGroupBox* MsgBeforeFrame() const { return msgBeforeFrame_; }
    QRadioButton* optMsgBeforeEnabled() const { return optMsgBeforeEnabled_; }
    QRadioButton* optMsgBeforeDisabled() const { return optMsgBeforeDisabled_; }
    QGroupBox* MsgAfterFrame() const { return msgAfterFrame_; }
    QRadioButton* optMsgAfterEnabled() const { return optMsgAfterEnabled_; }
    QRadioButton* optMsgAfterDisabled() const { return optMsgAfterDisabled_; }
    // Output to CSV: Output CSV File
    QCheckBox* chkOutputCSV() const { return chkOutputCSV_; }
    QLineEdit* txtOutputCSVPath() const { return txtOutputCSVPath_; }
    QPushButton* btnOutCSVBrowse() const { return btnOutCSVBrowse_; }
    QLineEdit* txtOutputCSVFilename() const { return txtOutputCSVFilename_; }
    // Index 0 "Overwrite", 1 "Append".
    QRadioButton* optOutputFileExist(int index) const { return index == 0 ? optOverwrite_ : optAppend_; }
    QCheckBox* chkOutScadaStat() const { return chkOutScadaStat_; }
    // Input CSV File
    QCheckBox* chkInputCSV() const { return chkInputCSV_; }
    QLineEdit* txtInputCSVPath() const { return txtInputCSVPath_; }
    QPushButton* btnInCSVBrowse() const { return btnInCSVBrowse_; }
    QLineEdit* txtInputCSVFilename() const { return txtInputCSVFilename_; }
    // Connection
    QCheckBox* chkAutoUpload() const { return chkAutoUpload_; }
    QLineEdit* txtVESKURL() const { return txtVESKURL_; }
    QPushButton* btnDefaultURL() const { return btnDefaultURL_; }
    QLineEdit* txtVESKUser() const { return txtVESKUser_; }
    QLineEdit* txtVESKPwd() const { return txtVESKPwd_; }
    QLineEdit* txtVESKProxy() const { return txtVESKProxy_; }
    QComboBox* cboVESKPlant() const { return cboVESKPlant_; }
    QPushButton* btnLoadTennant() const { return btnLoadTennant_; }
    QPushButton* btnTest() const { return btnTest_; }

signals:
    // An apply succeeded: the running program uses the new values.
    void settingsApplied();
    // A Load or a Test Connection has answered (its boxes were shown).
    void cloudFinished();

private:
    void BuildControls();
    void ThrottleChosen();
    bool StoreNumber(QLineEdit* box, const char* key, bool showStored);
    void ApplyProtectionFlag();
    void SetCloudBusy(bool busy);
    void RunCloudWork(std::function<void()> work, std::function<void()> done);
    void FillPlantBox();
    void Show(const std::string& text, int style, const std::string& title = std::string());

    ProcessWide& pw_;
    std::string plantId_;
    std::optional<CloudLocations> lists_;
    bool cloudBusy_ = false;
    // Set by the cloud worker when it is done with the process-wide objects.
    std::shared_ptr<std::atomic<bool>> workerDone_;

    QToolBar* myToolBar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTabWidget* csvTabs_ = nullptr;

    QComboBox* o_log_level_ = nullptr;
    QLineEdit* o_log_keepdays_ = nullptr;
    QLineEdit* o_ntservice_name_ = nullptr;
    QLineEdit* o_display_status_ = nullptr;
    QLineEdit* o_display_log_ = nullptr;
    QLineEdit* o_display_bytes_ = nullptr;

    QCheckBox* o_require_interactive_ = nullptr;
    QCheckBox* o_protect_encrypt_ = nullptr;
    QCheckBox* o_protect_change_ = nullptr;
    QCheckBox* chkOverwriteVELM_ = nullptr;

    QLineEdit* o_source_reconnect_total_ = nullptr;
    QLineEdit* o_source_reconnect_second_ = nullptr;
    QLineEdit* o_velm_reconnect_total_ = nullptr;
    QLineEdit* o_velm_reconnect_second_ = nullptr;

    QPushButton* LaunchCacheConfig_ = nullptr;
    QPushButton* LaunchUnitConfig_ = nullptr;
    QPushButton* LaunchAInfoConfig_ = nullptr;

    QRadioButton* optThrottleEnabled_ = nullptr;
    QRadioButton* optThrottleDisabled_ = nullptr;
    QGroupBox* pollWaitFrame_ = nullptr;
    QWidget* lblEvery_ = nullptr;
    QWidget* lblMilliseconds_ = nullptr;
    QLineEdit* txtPollWait_ = nullptr;
    QGroupBox* msgBeforeFrame_ = nullptr;
    QRadioButton* optMsgBeforeEnabled_ = nullptr;
    QRadioButton* optMsgBeforeDisabled_ = nullptr;
    QGroupBox* msgAfterFrame_ = nullptr;
    QRadioButton* optMsgAfterEnabled_ = nullptr;
    QRadioButton* optMsgAfterDisabled_ = nullptr;

    QCheckBox* chkOutputCSV_ = nullptr;
    QLineEdit* txtOutputCSVPath_ = nullptr;
    QPushButton* btnOutCSVBrowse_ = nullptr;
    QLineEdit* txtOutputCSVFilename_ = nullptr;
    QRadioButton* optOverwrite_ = nullptr;
    QRadioButton* optAppend_ = nullptr;
    QCheckBox* chkOutScadaStat_ = nullptr;

    QCheckBox* chkInputCSV_ = nullptr;
    QLineEdit* txtInputCSVPath_ = nullptr;
    QPushButton* btnInCSVBrowse_ = nullptr;
    QLineEdit* txtInputCSVFilename_ = nullptr;

    QCheckBox* chkAutoUpload_ = nullptr;
    QLineEdit* txtVESKURL_ = nullptr;
    QPushButton* btnDefaultURL_ = nullptr;
    QLineEdit* txtVESKUser_ = nullptr;
    QLineEdit* txtVESKPwd_ = nullptr;
    QLineEdit* txtVESKProxy_ = nullptr;
    QComboBox* cboVESKPlant_ = nullptr;
    QPushButton* btnLoadTennant_ = nullptr;
    QPushButton* btnTest_ = nullptr;
};
