/*
 * Edits and tests the settings of the root connection to the Velm database. The constructor builds
 * two toolbars, the type combo box and five line edits, then fills them through Load.
 * TestConnection checks the time-out boxes, initialises a ConnectionManager with the typed values
 * and lets the owned progress window try the connection. It records the outcome in testing_,
 * boxRefused_ and cancelled_. ApplySettings runs a test first and writes the keys only after
 * success. ApplyFailed reads the flags to decide whether a generic message is still needed.
 */
#include "ui/CommonConfigKorvanVelm.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "platform/DbConnection.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/VelmConnections.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"
#include "ui/SettingsPage.h"

namespace {

// The configuration keys that Load reads and ApplySettings writes.
constexpr Key kDbType = Key::ConnectionDbType;
constexpr Key kProvider = Key::ConnectionProvider;
constexpr Key kDataSource = Key::ConnectionDataSource;
constexpr Key kCustomizations = Key::ConnectionCustomizations;
constexpr Key kConnectionTimeout = Key::ConnectionTimeout;
constexpr Key kCommandTimeout = Key::ConnectionCommandTimeout;
// Shown for a stored time-out that is not a number, and used by a test then
// (the connection manager's own defaults).
constexpr std::int32_t kConnectionTimeoutDefault = 15;
constexpr std::int32_t kCommandTimeoutDefault = 30;

// A box's text without surrounding blanks, as ApplySettings stores it and shows it afterwards.
std::string Trimmed(const QLineEdit* box) { return std::string(TextForms::Trim(S(box->text()))); }

}  // namespace

CommonConfigKorvanVelm::CommonConfigKorvanVelm(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      myToolBar_(new QToolBar(this)),
      cnnToolBar_(new QToolBar(this)),
      dbType_(new QComboBox(this)),
      provider_(NewBox("provider", this)),
      datasource_(NewBox("datasource", this)),
      customization_(NewBox("customization", this)),
      connection_timeout_(NewBox("connection_timeout", this)),
      command_timeout_(NewBox("command_timeout", this)),
      progress_(new CommonUIConnectProgress(pw, this)) {
    setObjectName(QStringLiteral("CommonConfigKorvanVelm"));
    setWindowTitle(tr("Connection To Korvan Velm"));
    IconManager::InitForm(this, QStringLiteral("CONNECT"));

    PrepareDialogToolBar(myToolBar_);
    // The close key is routed to reject, so a running test is abandoned.
    AddSettingsButtons(myToolBar_, "close",
                       SettingsCommands{[this] { CheckPressed(); }, [this] { SavePressed(); },
                                        [this] { HelpPressed(); }, [this] { reject(); }});
    IconManager::initToolbar(myToolBar_);
    cnnToolBar_->setObjectName(QStringLiteral("cnnToolBar"));
    cnnToolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The test button sits on a second toolbar inside the connection frame. Action searches both
    // toolbars, which is how SetTesting finds "connect".
    AddToolButton(cnnToolBar_, "connect", tr("Test Connection"), tr("Attempts to connect to Korvan Velm"),
                  [this] { TestConnection(); });
    IconManager::initToolbar(cnnToolBar_);

    dbType_->setObjectName(QStringLiteral("dbType"));
    // Inserted at the indexes Oracle and SqlServer, so currentIndex compares directly with these
    // constants.
    dbType_->insertItem(Oracle, tr("Oracle"));
    dbType_->insertItem(SqlServer, tr("Microsoft SQL Server"));
    // The operator's choice only: loading the stored type keeps the stored provider.
    connect(dbType_, &QComboBox::activated, this, [this](int index) { provider_->setText(ProviderFor(index)); });
    for (QLineEdit* box : {connection_timeout_, command_timeout_}) box->setMaximumWidth(80);

    auto* connection = new QGroupBox(tr("Korvan Velm Connection Configuration"), this);
    connection->setObjectName(QStringLiteral("fraConnection"));
    auto* connectionForm = new QFormLayout;
    connectionForm->addRow(tr("Database Type"), dbType_);
    connectionForm->addRow(tr("OLE DB Provider"), provider_);
    connectionForm->addRow(tr("Data Source"), datasource_);
    connectionForm->addRow(tr("Customizations"), customization_);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(cnnToolBar_);
    auto* connectionLayout = new QVBoxLayout(connection);
    connectionLayout->addLayout(connectionForm);
    connectionLayout->addLayout(testRow);

    auto* advanced = new QGroupBox(tr("Advanced Configuration"), this);
    advanced->setObjectName(QStringLiteral("fraAdvanced"));
    auto* advancedForm = new QFormLayout(advanced);
    advancedForm->addRow(tr("Connection Timeout in Seconds"), connection_timeout_);
    advancedForm->addRow(tr("Command Timeout in Seconds"), command_timeout_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(connection);
    body->addWidget(advanced);
    layout->addLayout(body);
    setMinimumWidth(520);

    // Load shows its own message on failure; the constructor ignores the result.
    Load();
}

// Any index but Oracle, including SqlServer or -1, yields the SQL Server provider.
QString CommonConfigKorvanVelm::ProviderFor(int dbTypeIndex) {
    return dbTypeIndex == Oracle ? QStringLiteral("OraOLEDB.Oracle") : QStringLiteral("SQLNCLI");
}

// The main toolbar is searched first; null when neither toolbar has the key.
QAction* CommonConfigKorvanVelm::Action(const QString& key) const {
    for (const QToolBar* bar : {myToolBar_, cnnToolBar_}) {
        if (QAction* a = FindToolAction(bar, key)) return a;
    }
    return nullptr;
}

// A stored type of exactly 1 selects Oracle; any other number, or text that is not a number,
// selects SQL Server. A time-out that is not numeric shows its default; for example, a stored
// "abc" shows 15 for the connection. An exception from any key ends the load with one message, and
// boxes already filled keep their new text.
bool CommonConfigKorvanVelm::Load() {
    try {
        const ZEPConfiguration& c = pw_.gConfiguration;
        const std::optional<double> type = TextForms::ParseNumber(c.item(kDbType));
        dbType_->setCurrentIndex(type && *type == 1 ? Oracle : SqlServer);
        provider_->setText(Q(c.item(kProvider)));
        datasource_->setText(Q(c.item(kDataSource)));
        customization_->setText(Q(c.item(kCustomizations)));
        const std::string connectionTimeout = c.item(kConnectionTimeout);
        const std::string commandTimeout = c.item(kCommandTimeout);
        connection_timeout_->setText(TextForms::IsNumeric(connectionTimeout)
                                         ? Q(connectionTimeout)
                                         : QString::number(kConnectionTimeoutDefault));
        command_timeout_->setText(TextForms::IsNumeric(commandTimeout) ? Q(commandTimeout)
                                                                       : QString::number(kCommandTimeoutDefault));
        return true;
    } catch (const std::exception&) {
        pw_.gMsgBoxHandler.ZepMsgBox("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
        return false;
    }
}

// The time-out the test uses for a box that was not refused: what applying would store.
std::int32_t CommonConfigKorvanVelm::TimeoutForTest(const QLineEdit* box, Key key, std::int32_t fallback) const {
    // The typed text is passed through the key's setting rule when one exists. It must then be a
    // whole number from 0 to the largest int32, or the fallback is used instead.
    const SettingRules::Rule* rule = SettingRules::Find(key);
    const std::string value = rule ? SettingRules::ApplyTyped(*rule, S(box->text())).value : S(box->text());
    const auto seconds = SettingsText::WholeNumber(value, 0, std::numeric_limits<std::int32_t>::max());
    return seconds ? static_cast<std::int32_t>(*seconds) : fallback;
}

// Checks the connection time-out before the command time-out and stops at the first refusal, so at
// most one refusal message appears. Each refusal also sets boxRefused_.
bool CommonConfigKorvanVelm::TimeoutRefused() {
    const struct {
        QLineEdit* box;
        Key key;
        QString field;
    } timeouts[] = {{connection_timeout_, kConnectionTimeout, tr("Connection Timeout in Seconds")},
                    {command_timeout_, kCommandTimeout, tr("Command Timeout in Seconds")}};
    for (const auto& t : timeouts) {
        if (RefusesBox(pw_, t.box, t.key, t.field)) return boxRefused_ = true;
    }
    return false;
}

// Check, save and connect all follow testing_ together.
void CommonConfigKorvanVelm::SetTesting(bool on) {
    testing_ = on;
    // Close stays: closing the dialog abandons the test.
    for (const char* key : {"check", "save", "connect"}) Action(QString::fromLatin1(key))->setEnabled(!on);
}

// Returns false at once while a test runs, so a second press cannot start another. The flags are
// reset before the checks, so a refusal or cancel from an earlier call cannot suppress this call's
// messages.
bool CommonConfigKorvanVelm::TestConnection() {
    if (testing_) return false;
    boxRefused_ = false;
    cancelled_ = false;
    // Every box before any connection is tried.
    if (TimeoutRefused()) return false;
    SetTesting(true);
    // TryConnection waits while events run, so the dialog may be gone when it returns. self then
    // becomes null and the method leaves without touching members.
    const QPointer<CommonConfigKorvanVelm> self(this);
    std::string failure;  // the prompt of a failed test
    try {
        ConnectionManager manager(pw_);
        const bool initialised =
            manager.Init(dbType_->currentIndex() == Oracle ? 1 : 2, provider_->text().toStdString(),
                         datasource_->text().toStdString(), customization_->text().toStdString(), false,
                         TimeoutForTest(connection_timeout_, kConnectionTimeout, kConnectionTimeoutDefault),
                         TimeoutForTest(command_timeout_, kCommandTimeout, kCommandTimeoutDefault));
        if (!initialised) {
            failure = "Connection Init Failed";
        } else {
            std::unique_ptr<DbConnection> cnn = DefaultConnectionFactory({})();
            manager.ConfigCnn4ZEPROOT(*cnn);
            std::string error;
            // The progress window, owned by this dialog, has it opened on a
            // worker thread; its Cancel, or closing this dialog, abandons it.
            const std::optional<bool> connected = progress_->TryConnection(std::move(cnn), error);
            if (!self) return false;
            // No result means the test was abandoned. cancelled_ is set so that no failure message
            // follows, and the buttons are enabled again before leaving.
            if (!connected) {
                cancelled_ = true;
                SetTesting(false);
                return false;
            }
            // false means the connection was refused; the error text from TryConnection is shown.
            if (!*connected) failure = "Connection Error :\r\n" + error;
        }
    } catch (const std::exception& e) {
        // Exceptions from Init, the factory or ConfigCnn4ZEPROOT produce the same kind of failure
        // message as a refused connection.
        failure = std::string("Connection Error :\r\n") + e.what();
    }
    // The buttons come back before any message box opens.
    SetTesting(false);
    if (!failure.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox(failure, MsgBox::Exclamation, std::string("Connection test failed"));
        return false;
    }
    pw_.gMsgBoxHandler.ZepMsgBox("Connection to Korvan Velm was successful.", MsgBox::Information,
                                 std::string("Connection successful"));
    return true;
}

bool CommonConfigKorvanVelm::ApplySettings() {
    // The boxes are checked, then the connection is tested; either failing stores nothing.
    if (!TestConnection()) return false;
    try {
        ZEPConfiguration& c = pw_.gConfiguration;
        // Reached only after a successful test, so the stored values are the ones that connected.
        c.setItem(kDbType, dbType_->currentIndex() == Oracle ? "1" : "2");
        c.setItem(kProvider, Trimmed(provider_));
        c.setItem(kDataSource, Trimmed(datasource_));
        c.setItem(kCustomizations, Trimmed(customization_));
        // Each time-out box shows what is stored: rounded and held within its range.
        StoreBoxValue(pw_, connection_timeout_, kConnectionTimeout);
        StoreBoxValue(pw_, command_timeout_, kCommandTimeout);
    } catch (const std::exception& e) {
        // Logged only. boxRefused_ and cancelled_ are false after a successful test, so
        // ApplyFailed then shows the generic message.
        pw_.gLog.WriteLog(std::string("The connection settings could not be applied: ") + e.what(), 0);
        return false;
    }
    // Shown as stored, without the blanks around.
    provider_->setText(Q(Trimmed(provider_)));
    datasource_->setText(Q(Trimmed(datasource_)));
    customization_->setText(Q(Trimmed(customization_)));
    return true;
}

// A refused box and an abandoned test have said all there is to say.
void CommonConfigKorvanVelm::ApplyFailed() {
    // A failed connection test leaves both flags false, so this message follows the test's own
    // "Connection test failed" box.
    if (!boxRefused_ && !cancelled_) pw_.gMsgBoxHandler.ZepMsgBox("Unable to apply settings", MsgBox::OkOnly);
}

// Applies without saving.
void CommonConfigKorvanVelm::CheckPressed() {
    if (!ApplySettings()) ApplyFailed();
}

void CommonConfigKorvanVelm::SavePressed() {
    // The configuration is saved only after a successful apply, so a failed test or refused box
    // never reaches SaveConfiguration.
    if (!ApplySettings()) {
        ApplyFailed();
        return;
    }
    if (SaveConfiguration(pw_))
        pw_.gMsgBoxHandler.ZepMsgBox("Saved successfully", MsgBox::Information);
    else
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
}

void CommonConfigKorvanVelm::HelpPressed() {
    if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic)))
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
}

void CommonConfigKorvanVelm::reject() {
    // A test under way is abandoned: its worker finishes on its own.
    if (testing_) progress_->Abandon();
    QDialog::reject();
}
