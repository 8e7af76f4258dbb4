/*
 * Lets the operator choose which collector of the product this program is, and stores the chosen
 * interface id in the configuration. The constructor builds the widgets and calls Load. Load puts
 * the unassigned entry 0 in place and hands ReadList to a worker through RunInBackground. ReadList
 * opens a root connection, reads the rows and folds any failure into a ListAnswer. ListArrived
 * then runs on the dialog: it fills the combo box and versions_ side by side, selects the stored
 * id and reports the failure. CheckPressed and SavePressed act only when loading_ is false and
 * listRead_ is true.
 */
#include "ui/CommonConfigCollector.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <optional>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "platform/DbConnection.h"
#include "targetdb/CollectorLookups.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/VelmConnections.h"
#include "ui/BackgroundTask.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtText.h"

namespace {
// The key that ApplySelection writes and SelectStored reads: the chosen interface id as decimal
// text.
constexpr Key kInterfaceId = Key::Y5ServerInterfaceId;
}  // namespace

// What the worker thread found.
struct CommonConfigCollector::ListAnswer {
    // The stage at which ReadList stopped. ListArrived picks its message from this, and only None
    // sets listRead_.
    enum class Failure { None, Manager, Connect, Read };
    Failure failure = Failure::None;
    std::string error;
    std::vector<Collector> collectors;
};

// Turns each CollectorRow into a Collector in the same order, moving the strings out of the rows.
// An exception from the read propagates to ReadList's inner catch.
std::vector<CommonConfigCollector::Collector> CommonConfigCollector::ReadCollectors(DbConnection& root) {
    std::vector<Collector> collectors;
    for (CollectorRow& row : ReadProductCollectors(root)) {
        collectors.push_back({row.interfaceId, std::move(row.name), std::move(row.luVersion)});
    }
    return collectors;
}

CommonConfigCollector::CommonConfigCollector(ProcessWide& pw, QWidget* parent)
    : QDialog(parent), pw_(pw), myToolBar_(new QToolBar(this)), dbCollector_(new QComboBox(this)) {
    setObjectName(QStringLiteral("CommonConfigCollector"));
    setWindowTitle(tr("Collector Configuration"));
    IconManager::InitForm(this, QStringLiteral("SETTINGS"));

    PrepareDialogToolBar(myToolBar_);
    // Close goes through reject, so closing while the list is read gets logged.
    AddSettingsButtons(myToolBar_, "Close",
                       SettingsCommands{[this] { CheckPressed(); }, [this] { SavePressed(); },
                                        [this] { HelpPressed(); }, [this] { reject(); }});
    IconManager::initToolbar(myToolBar_);

    dbCollector_->setObjectName(QStringLiteral("dbCollector"));
    dbCollector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    dbCollector_->setMinimumContentsLength(30);
    auto* frame = new QGroupBox(tr("Which Korvan Velm Y5 Interface Am I ?"), this);
    frame->setObjectName(QStringLiteral("fraCollector"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(dbCollector_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(frame);
    layout->addLayout(body);
    setMinimumWidth(420);

    // Starts the background read at once. Check and save stay disabled until ListArrived runs.
    Load();
}

// A reader still under way finishes on its own (its answer is dropped); the
// program waits for it before the process-wide objects it uses go away.
CommonConfigCollector::~CommonConfigCollector() = default;

QAction* CommonConfigCollector::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

// Runs on the worker thread and touches no widget; it reports only through the returned answer. A
// std::exception at any stage becomes a Read answer instead of leaving the worker.
CommonConfigCollector::ListAnswer CommonConfigCollector::ReadList(ProcessWide& pw) {
    ListAnswer answer;
    try {
        ConnectionManager manager(pw);
        if (!InitConnectionManager(pw, manager)) {
            answer.failure = ListAnswer::Failure::Manager;
            return answer;
        }
        // A ZepError raised while configuring the root connection is kept as text. It counts as a
        // Connect failure, so OpenConnection is not attempted.
        std::unique_ptr<DbConnection> cnn = DefaultConnectionFactory({})();
        std::string error;
        try {
            manager.ConfigCnn4ZEPROOT(*cnn);
        } catch (const ZepError& e) {
            error = e.text();
        }
        // The main window's progress window, not waited for.
        if (!error.empty() || !OpenConnection(pw, *cnn, error, false, pw.connectProgress)) {
            answer.failure = ListAnswer::Failure::Connect;
            answer.error = error;
            return answer;
        }
        try {
            // Only a failure of the row read counts as Read here. The connection is closed
            // afterwards whether or not the read threw.
            answer.collectors = ReadCollectors(*cnn);
        } catch (const std::exception& e) {
            answer.failure = ListAnswer::Failure::Read;
            answer.error = e.what();
        }
        cnn->Close();
    } catch (const std::exception& e) {
        answer.failure = ListAnswer::Failure::Read;
        answer.error = e.what();
    }
    return answer;
}

// Returns at once while a read runs, so no second worker starts. Entry 0 (id 0) is put back first
// and versions_ is cleared, which keeps versions_[k-1] matched with entry k.
void CommonConfigCollector::Load() {
    if (loading_) return;
    dbCollector_->clear();
    versions_.clear();
    dbCollector_->addItem(QString::fromLatin1(NotYetAssigned), QVariant::fromValue<qlonglong>(0));
    dbCollector_->setCurrentIndex(0);
    loading_ = true;
    listRead_ = false;
    UpdateButtons();
    // The worker captures the ProcessWide object, not the dialog.
    ProcessWide& pw = pw_;
    RunInBackground<ListAnswer>(
        this, [&pw] { return ReadList(pw); }, [this](const ListAnswer& answer) { ListArrived(answer); });
}

// Rows are appended after entry 0. A failed read leaves only entry 0 and listRead_ false, which
// keeps check and save disabled. Selection and buttons are settled before any message box is
// shown.
void CommonConfigCollector::ListArrived(const ListAnswer& answer) {
    loading_ = false;
    listRead_ = answer.failure == ListAnswer::Failure::None;
    for (const Collector& c : answer.collectors) {
        dbCollector_->addItem(Q(c.name), QVariant::fromValue<qlonglong>(c.interfaceId));
        versions_.push_back(c.luVersion);
    }
    SelectStored();
    UpdateButtons();
    ZEPmsgBoxHandler& boxes = pw_.gMsgBoxHandler;
    switch (answer.failure) {
        case ListAnswer::Failure::None:
            break;
        case ListAnswer::Failure::Manager:
            boxes.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
            break;
        case ListAnswer::Failure::Connect:
            boxes.ZepMsgBox("Error :\r\n" + answer.error, MsgBox::Exclamation,
                            std::string("Failed to connect to Korvan Velm"));
            break;
        case ListAnswer::Failure::Read:
            boxes.ZepMsgBox("Error :\r\n" + answer.error, MsgBox::Exclamation,
                            std::string("Failed to read the collectors from Korvan Velm"));
            break;
    }
    emit listLoaded();
}

// Selects the entry whose id equals the stored one. For example, stored "12.5" rounds half to even
// to 12 and selects id 12. Text that is not a number, an exception, or an id missing from the list
// selects entry 0.
void CommonConfigCollector::SelectStored() {
    std::optional<double> id;
    try {
        id = TextForms::ParseNumber(pw_.gConfiguration.item(kInterfaceId));
    } catch (const std::exception&) {
        // an undefined key selects no collector
    }
    const qlonglong wanted = id ? static_cast<qlonglong>(TextForms::RoundHalfEven(*id)) : 0;
    const int found = dbCollector_->findData(QVariant::fromValue<qlonglong>(wanted));
    dbCollector_->setCurrentIndex(found >= 0 ? found : 0);
}

void CommonConfigCollector::UpdateButtons() {
    // Applying after a failed read would replace the stored collector by none.
    for (const char* key : {"check", "save"}) Action(QString::fromLatin1(key))->setEnabled(!loading_ && listRead_);
    // Frozen while loading, so the selection cannot change before SelectStored sets it.
    dbCollector_->setEnabled(!loading_);
}

// Stores 0 for entry 0 or when nothing is selected. Only an entry past 0 with a matching version
// is checked; for example, index 3 checks versions_[2].
void CommonConfigCollector::ApplySelection() {
    const int index = dbCollector_->currentIndex();
    const qlonglong id = index >= 0 ? dbCollector_->itemData(index).toLongLong() : 0;
    pw_.gConfiguration.setItem(kInterfaceId, std::to_string(id));
    if (index > 0 && static_cast<std::size_t>(index) <= versions_.size()) {
        CheckCollectorVersion(pw_, versions_[static_cast<std::size_t>(index) - 1]);
    }
}

void CommonConfigCollector::CheckPressed() {
    // The same condition as the disabled buttons, for calls that do not come from the toolbar.
    if (loading_ || !listRead_) return;
    ApplySelection();
    // Straight into the list: advice for the person at the screen, not a logged event.
    if (pw_.activitySink) {
        pw_.activitySink->AddActivity(
            "This Collector is now designated as : " + dbCollector_->currentText().toStdString(), 0);
    }
}

void CommonConfigCollector::SavePressed() {
    if (loading_ || !listRead_) return;
    // The designation is applied and announced before the configuration is written.
    CheckPressed();
    if (SaveConfiguration(pw_))
        pw_.gMsgBoxHandler.ZepMsgBox("Saved successfully", MsgBox::Information);
    else
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
}

void CommonConfigCollector::HelpPressed() {
    if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic)))
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
}

void CommonConfigCollector::reject() {
    // Closing while the list is read abandons the reading: nothing was chosen.
    if (loading_) LogActivity(pw_, "The list of collectors was not waited for: the window was closed.", 0);
    QDialog::reject();
}
