#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "cloud/CloudLogin.h"
#include "ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The "Connection" tab of the advanced settings: the automatic upload of the
// CSV file and the cloud service it goes to. Load and Test Connection reach
// the service on a worker thread while their buttons wait.
class CloudConnectionPage : public SettingsPage {
    Q_OBJECT
public:
    // What "Set to Default" puts into the URL box.
    static constexpr const char* DefaultCloudUrl = "https://api-zepdm.nimbra.example";

    CloudConnectionPage(ProcessWide& pw, QWidget* parent);
    // Waits for a Load or a login still under way: its worker uses the
    // process-wide objects.
    ~CloudConnectionPage() override;

    std::optional<std::string> Pending(std::string_view key) const override;
    // A password the stored form cannot hold would read back wrong: refused
    // before anything is stored.
    bool Check() override;
    bool Apply() override;

    // The plant id from the plant box's text, when a Load found plants; else
    // the id stays as it is.
    void LookUpPlantId();
    void SetDefaultUrl();
    // Fills the plant box from the service.
    void LoadPlants();
    // Logs in with the applied values (the dialog applies first).
    void TestLogin();
    // Returns once no worker uses the process-wide objects any more.
    void WaitForCloudWork();

    // The plant id that the next apply stores.
    const std::string& PlantId() const { return plantId_; }
    // What the last Load that answered found; nothing before the first.
    const std::optional<CloudLocations>& CloudLists() const { return lists_; }
    // True while a Load or a login waits for the cloud service.
    bool CloudBusy() const { return cloudBusy_; }

signals:
    // A Load or a login starts or has answered: what rewrites the values it
    // reads waits meanwhile.
    void busyChanged(bool busy);
    // A Load or a login has answered (its boxes were shown).
    void cloudFinished();
    // Test Connection was pressed.
    void testRequested();

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    void SetCloudBusy(bool busy);
    void RunCloudWork(std::function<void()> work, std::function<void()> done);
    void FillPlantBox();

    std::string plantId_;
    std::optional<CloudLocations> lists_;
    bool cloudBusy_ = false;
    // The form of the password that the apply stores, made by Check.
    std::string storedPassword_;
    // Set by the cloud worker when it is done with the process-wide objects.
    std::shared_ptr<std::atomic<bool>> workerDone_;

    QCheckBox* chkAutoUpload_;
    QLineEdit* txtVESKURL_ = nullptr;
    QPushButton* btnDefaultURL_ = nullptr;
    QLineEdit* txtVESKUser_ = nullptr;
    QLineEdit* txtVESKPwd_ = nullptr;
    QLineEdit* txtVESKProxy_ = nullptr;
    QComboBox* cboVESKPlant_ = nullptr;
    QPushButton* btnLoadTennant_ = nullptr;
    QPushButton* btnTest_ = nullptr;
};
