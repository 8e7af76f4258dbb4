/*
 * Settings page for uploading CSV files to the cloud service. Fill copies the configuration into
 * the boxes, Check turns the typed password into its stored form, and Apply writes every value
 * back, so Check must run before Apply. Load and Test Connection run through RunCloudWork on a
 * worker thread; while work is running, the busy flag disables both buttons and blocks a second
 * run. The destructor waits for the worker to finish.
 */
#include "ui/CloudConnectionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <tuple>

#include "base/ZepError.h"
#include "cloud/CloudPassword.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/BackgroundTask.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
// These are short local names for the configuration keys the page reads and writes.
constexpr Key kCsvExport = Key::CsvExport;
constexpr Key kCsvExpUrl = Key::CsvExpUrl;
constexpr Key kCsvExpUser = Key::CsvExpUser;
constexpr Key kCsvExpPwd = Key::CsvExpPwd;
constexpr Key kCsvExpProxy = Key::CsvExpProxy;
constexpr Key kCsvExpPlant = Key::CsvExpPlant;
constexpr Key kCsvExpPlantId = Key::CsvExpPlantId;
}  // namespace

CloudConnectionPage::CloudConnectionPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "CloudConnectionPage", parent),
      chkAutoUpload_(NewCheck(tr("Auto upload of csv file to Vesk"), "chkAutoUpload", this)) {
    auto* info = new QGroupBox(tr("Connection Information for Vesk"), this);
    txtVESKURL_ = NewBox("txtVESKURL", info);
    btnDefaultURL_ = NewButton(tr("Set to Default"), "btnDefaultURL", info);
    txtVESKUser_ = NewBox("txtVESKUser", info);
    txtVESKPwd_ = NewBox("txtVESKPwd", info);
    txtVESKPwd_->setEchoMode(QLineEdit::Password);
    txtVESKPwd_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    txtVESKProxy_ = NewBox("txtVESKProxy", info);
    cboVESKPlant_ = new QComboBox(info);
    cboVESKPlant_->setObjectName(QStringLiteral("cboVESKPlant"));
    // A plant name may be typed as well as chosen from what Load found.
    cboVESKPlant_->setEditable(true);
    // With NoInsert, a typed name is not added to the list of loaded plants.
    cboVESKPlant_->setInsertPolicy(QComboBox::NoInsert);
    btnLoadTennant_ = NewButton(tr("Load"), "btnLoadTennant", info);
    btnTest_ = NewButton(tr("Test Connection"), "btnTest", info);
    auto* grid = new QGridLayout(info);
    int row = 0;
    // Each entry is laid out as a caption in column 0, the box in column 1 and an optional button
    // in column 2. Test Connection goes in column 2 on the row after the last entry.
    for (auto [caption, box, extra] : std::initializer_list<std::tuple<QString, QWidget*, QWidget*>>{
             {tr("URL"), txtVESKURL_, btnDefaultURL_},
             {tr("User"), txtVESKUser_, nullptr},
             {tr("Password"), txtVESKPwd_, nullptr},
             {tr("Proxy"), txtVESKProxy_, nullptr},
             {tr("Operation"), cboVESKPlant_, btnLoadTennant_}}) {
        grid->addWidget(NewLabel(caption, info), row, 0);
        grid->addWidget(box, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    }
    grid->addWidget(btnTest_, row, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkAutoUpload_);
    layout->addWidget(info);
    layout->addStretch(1);
    connect(btnDefaultURL_, &QPushButton::clicked, this, &CloudConnectionPage::SetDefaultUrl);
    connect(btnLoadTennant_, &QPushButton::clicked, this, &CloudConnectionPage::LoadPlants);
    // The Test button only emits a signal, so the owner decides when TestLogin runs.
    connect(btnTest_, &QPushButton::clicked, this, &CloudConnectionPage::testRequested);
}

// Waiting here keeps the worker's message boxes answerable before the page is destroyed.
CloudConnectionPage::~CloudConnectionPage() { WaitForCloudWork(); }

void CloudConnectionPage::Fill(const ZEPConfiguration& c) {
    chkAutoUpload_->setChecked(SettingsReader(c).Flag(kCsvExport));
    txtVESKURL_->setText(Q(c.item(kCsvExpUrl)));
    txtVESKUser_->setText(Q(c.item(kCsvExpUser)));
    // The configuration holds the scrambled form, and the box shows it unscrambled.
    txtVESKPwd_->setText(Q(UnscramblePassword(c.item(kCsvExpPwd))));
    txtVESKProxy_->setText(Q(c.item(kCsvExpProxy)));
    cboVESKPlant_->setEditText(Q(c.item(kCsvExpPlant)));
    // The plant id is not shown; it is kept so that Apply writes it back unchanged when no loaded
    // plant matches the box.
    plantId_ = c.item(kCsvExpPlantId);
}

std::optional<std::string> CloudConnectionPage::Pending(std::string_view key) const {
    // Only the auto-upload flag reports a pending value; every other key gives nothing.
    if (key == Path(kCsvExport)) return YesNo(chkAutoUpload_->isChecked());
    return std::nullopt;
}

bool CloudConnectionPage::Check() {
    const std::string password = S(txtVESKPwd_->text());
    storedPassword_ = Process().gConfiguration.item(kCsvExpPwd);
    // An unchanged password keeps its stored form, so that applying changes nothing.
    if (UnscramblePassword(storedPassword_) == password) return true;
    try {
        // ScramblePassword can throw a ZepError. The error is shown to the operator and the check
        // fails, so Apply is not reached.
        storedPassword_ = ScramblePassword(password);
        return true;
    } catch (const ZepError& e) {
        Show("The cloud password cannot be stored: " + e.text(), MsgBox::Exclamation, "Validation failed");
        return false;
    }
}

bool CloudConnectionPage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    config.setItem(kCsvExport, YesNo(chkAutoUpload_->isChecked()));
    config.setItem(kCsvExpUrl, S(txtVESKURL_->text()));
    config.setItem(kCsvExpUser, S(txtVESKUser_->text()));
    config.setItem(kCsvExpPwd, storedPassword_);
    config.setItem(kCsvExpProxy, S(txtVESKProxy_->text()));
    config.setItem(kCsvExpPlant, S(cboVESKPlant_->currentText()));
    // The plant id is resolved from the box's current name before it is written.
    LookUpPlantId();
    config.setItem(kCsvExpPlantId, plantId_);
    return true;
}

void CloudConnectionPage::LookUpPlantId() {
    // Without a successful Load there is nothing to match, so the id from Fill stays.
    if (!lists_ || lists_->Plants.empty()) return;
    const std::string name = S(cboVESKPlant_->currentText());
    for (const CloudTwin& plant : lists_->Plants) {
        // For example, with a loaded plant ("North", "7") and "North" in the box, the id becomes
        // "7". With "Other" in the box, the id stays as it was.
        if (plant.Name == name) {
            plantId_ = plant.TwinID;
            return;
        }
    }
}

void CloudConnectionPage::SetDefaultUrl() { txtVESKURL_->setText(QString::fromLatin1(DefaultCloudUrl)); }

void CloudConnectionPage::SetCloudBusy(bool busy) {
    cloudBusy_ = busy;
    // The cloud work reads the process-wide cloud values, which an apply rewrites.
    for (QPushButton* b : {btnLoadTennant_, btnTest_}) b->setEnabled(!busy);
    emit busyChanged(busy);
}

// The finished flag is set on the worker thread and polled by WaitForCloudWork. Each run replaces
// workerDone_, and the busy flag keeps the runs from overlapping.
void CloudConnectionPage::RunCloudWork(std::function<void()> work, std::function<void()> done) {
    SetCloudBusy(true);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workerDone_ = finished;
    RunInBackground<bool>(
        this,
        [work = std::move(work), finished] {
            work();
            finished->store(true);
            return true;
        },
        [this, done = std::move(done)](bool) {
            done();
            SetCloudBusy(false);
            emit cloudFinished();
        });
}

void CloudConnectionPage::WaitForCloudWork() {
    // The worker may be waiting for one of its boxes on this thread.
    while (workerDone_ && !workerDone_->load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CloudConnectionPage::LoadPlants() {
    if (cloudBusy_) return;
    ProcessWide* pw = &Process();
    // The worker gets a copy of the current lists rather than touching lists_.
    const CloudLocations before = lists_.value_or(CloudLocations{});
    auto found = std::make_shared<std::optional<CloudLocations>>();
    RunCloudWork(
        [pw, before, found] {
            CloudLocations lists = before;
            try {
                // When LoadCloudPlants returns false or throws, found stays empty, and the done
                // step leaves the box and lists_ unchanged.
                if (LoadCloudPlants(*pw, lists)) *found = std::move(lists);
            } catch (const std::exception& e) {
                pw->gMsgBoxHandler.ZepMsgBox(std::string("Unable to load Operations: ") + e.what(),
                                             MsgBox::Exclamation);
            }
        },
        [this, found] {
            if (!*found) return;
            lists_ = std::move(*found);
            FillPlantBox();
        });
}

// The plant names in the order of the answer; the name in the box stays, so
// that a Load alone changes no choice.
void CloudConnectionPage::FillPlantBox() {
    // For example, with "North" typed and found in the list, it becomes the current item. A name
    // not in the list gives index -1, and setEditText restores it in the box.
    const QString typed = cboVESKPlant_->currentText();
    cboVESKPlant_->clear();
    for (const CloudTwin& plant : lists_->Plants) cboVESKPlant_->addItem(Q(plant.Name));
    const int at = cboVESKPlant_->findText(typed, Qt::MatchExactly);
    cboVESKPlant_->setCurrentIndex(at);
    cboVESKPlant_->setEditText(typed);
}

// The token from the login is not kept. Only a message box reports a failure, and the done step
// does nothing.
void CloudConnectionPage::TestLogin() {
    if (cloudBusy_) return;
    ProcessWide* pw = &Process();
    RunCloudWork(
        [pw] {
            std::string token;
            try {
                CloudLogin(*pw, token, true);
            } catch (const std::exception& e) {
                pw->gMsgBoxHandler.ZepMsgBox(std::string("Login Failed\r\n") + e.what(), MsgBox::Exclamation);
            }
        },
        [] {});
}
