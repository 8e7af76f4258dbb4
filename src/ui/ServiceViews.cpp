/*
 * Builds two service dialogs around a ZEPntSvcWatcher that each dialog owns. CommonNTControl shows
 * the service's state, asks for it again on a timer off the window's thread, and offers Start and
 * Stop. CommonNTActivity shows the tail of the service's session log and refreshes it on a timer.
 * Each watcher is made from the "<exeName>.log_handle" file in the program folder plus a service
 * manager, and InitServiceControl is called before anything reads the state. The free functions
 * IsKnownServiceState and ShowServiceState decide how a state text is coloured and whether Start
 * and Stop are enabled.
 */
#include "ui/ServiceViews.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/CollectorAccess.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/FileSystem.h"
#include "service/ZEPntSvcWatcher.h"
#include "ui/BackgroundTask.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

namespace {
// Prefix of the message box shown by both dialogs when InitServiceControl fails; the error text it
// returned is appended after the CRLF.
const char* const kInitFailed = "Failed to Initialize Service Control for the following reason : \r\n";

// The watcher finds the service's log through the handle file in the program folder; for exeName
// "zep" that is "zep.log_handle" there. Init runs before the watcher is returned, so each dialog
// receives it already initialised.
std::unique_ptr<ZEPntSvcWatcher> NewWatcher(const ProcessWide& pw, std::shared_ptr<ZEPntSvcCM> manager) {
    auto w = std::make_unique<ZEPntSvcWatcher>(FileSystem::Join(pw.programFolder, pw.exeName + ".log_handle"),
                                               std::move(manager));
    w->Init();
    return w;
}

QToolBar* NewToolBar(QWidget* owner) {
    auto* bar = new QToolBar(owner);
    PrepareDialogToolBar(bar);
    return bar;
}

// The key given here is the one Action later passes to FindToolAction, so "add" and "stop" must
// match the lookups in ShowState and Control.
QAction* AddButton(QToolBar* bar, const char* key, const QString& caption, std::function<void()> run) {
    return AddToolButton(bar, key, caption, QString(), std::move(run));
}
}  // namespace

// Exact, case-sensitive match against seven texts. "running", an empty text or any "ERROR:" text
// is not known, and Start and Stop stay disabled for them.
bool IsKnownServiceState(const std::string& state) {
    static const char* const known[] = {"Running",          "Stopped",       "Start Pending", "Stop Pending",
                                        "Continue Pending", "Pause Pending", "Paused"};
    for (const char* k : known) {
        if (state == k) return true;
    }
    return false;
}

// The tests run in order. A text containing "ERROR:" becomes a red "N/A"; "Running" is green; any
// other known state, e.g. "Stopped", is red; empty becomes a grey "Unknown". Any other text is
// shown as it is.
void ShowServiceState(QLabel* label, const std::string& state) {
    QString colour;
    QString text = QString::fromStdString(state);
    if (state.find("ERROR:") != std::string::npos) {
        text = QStringLiteral("N/A");
        colour = QStringLiteral("#ff0000");
    } else if (state == "Running") {
        colour = QStringLiteral("#00c000");
    } else if (IsKnownServiceState(state)) {
        colour = QStringLiteral("#ff0000");
    } else if (state.empty()) {
        // Not read, or a state the manager has no name for: never shown as one it is not.
        text = QStringLiteral("Unknown");
        colour = QStringLiteral("#606060");
    }
    label->setText(text);
    // The style sheet is only replaced when a colour was chosen, so an unlisted non-empty text
    // keeps whatever colour the label had from its previous state.
    if (!colour.isEmpty()) label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
}

// Members are initialised in their declaration order, so the watcher exists before any widget, and
// the toolbar exists before ShowState looks up its actions.
CommonNTControl::CommonNTControl(ProcessWide& pw, QWidget* parent, std::shared_ptr<ZEPntSvcCM> manager)
    : QDialog(parent),
      pw_(pw),
      watcher_(NewWatcher(pw, std::move(manager))),
      toolBar_(NewToolBar(this)),
      state_(new QLabel(this)),
      reason_(new QLabel(this)),
      statusBar_(new QStatusBar(this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CommonNTControl"));
    setWindowTitle(tr("NT Service Status and Control"));
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    // The actions "add" and "stop" are created here, before either ShowState call below, which
    // enables or disables them through Action.
    AddButton(toolBar_, "add", tr("Start Service"), [this] { Control(true); });
    AddButton(toolBar_, "stop", tr("Stop Service"), [this] { Control(false); });
    AddButton(toolBar_, "help", tr("Help"), [this] { ShowHelpTopic(this, QStringLiteral("12047")); });
    AddButton(toolBar_, "close", tr("Close"), [this] { hide(); });
    IconManager::initToolbar(toolBar_);
    state_->setObjectName(QStringLiteral("lblStatus"));
    QFont big = state_->font();
    // The state label is 1.6 times the default size; a 10 pt font becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    state_->setFont(big);
    state_->setAlignment(Qt::AlignCenter);
    reason_->setObjectName(QStringLiteral("lblReason"));
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    reason_->setContentsMargins(9, 0, 9, 6);
    reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Carriage returns are removed so that CRLF line ends in the note break only once in the
    // QLabel.
    auto* note = new QLabel(QString::fromStdString(CollectorAccess::ControlNote(CollectorAccess::LoginNameForCommand(),
                                                                                CollectorAccess::CurrentMembership()))
                                .remove(QLatin1Char('\r')),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setContentsMargins(9, 0, 9, 6);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar_);
    layout->addWidget(state_, 1);
    layout->addWidget(reason_);
    layout->addWidget(note);
    layout->addWidget(statusBar_);

    std::string error;
    // ready_ is set before ShowState runs, because ShowState enables Start and Stop only when
    // ready_ is true.
    ready_ = watcher_->InitServiceControl(pw.gConfiguration.item(Key::InstanceServiceName), error);
    if (!ready_) {
        statusBar_->showMessage(QString::fromStdString(pw.gConfiguration.item(Key::InstanceServiceName)).trimmed());
        // With no state and the init error as the reason, the label shows a grey "Unknown", the
        // reason label gives the error, and both buttons stay disabled.
        ShowState(std::string(), error);
        pw.gMsgBoxHandler.ZepMsgBox(kInitFailed + error, 0);
    } else {
        statusBar_->showMessage(QString::fromStdString(watcher_->NTserviceNAME()));
        // The first state is read here on the window's thread; later reads go through
        // RefreshStatus in the background.
        ShowState(watcher_->Status(), std::string());
    }
    const int seconds = ZEPntSvcWatcher::StatusRefreshSeconds(pw.gConfiguration.item(Key::RefreshStatusSeconds));
    // The interval is in milliseconds; 5 seconds gives 5000. The timer only starts when control is
    // ready, and RefreshStatus would return early otherwise.
    timer_->setInterval(seconds * 1000);
    connect(timer_, &QTimer::timeout, this, &CommonNTControl::RefreshStatus);
    if (ready_) timer_->start();
    resize(480, 260);
}

void CommonNTControl::ShowState(const std::string& state, const std::string& whyUnknown) {
    ShowServiceState(state_, state);
    // Start and Stop only for a service whose state is known: anything else
    // would do nothing the operator could see.
    const bool known = ready_ && IsKnownServiceState(state);
    Action(QStringLiteral("add"))->setEnabled(known);
    Action(QStringLiteral("stop"))->setEnabled(known);
    if (known) {
        reason_->clear();
        reason_->hide();
        return;
    }
    QString why;
    // The explicit reason comes first. Otherwise an error state is shown without its "ERROR:"
    // prefix, and otherwise the generic sentence is used.
    if (!whyUnknown.empty())
        why = QString::fromStdString(whyUnknown);
    else if (state.find("ERROR:") != std::string::npos)
        why = QString::fromStdString(state).remove(QStringLiteral("ERROR:")).trimmed();
    else
        why = tr("the service manager gave a state this program does not know");
    reason_->setText(tr("The state of the service cannot be read: %1.\nStart and Stop are not available until it "
                        "can.")
                         .arg(why.endsWith(QLatin1Char('!')) || why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why));
    reason_->show();
}

CommonNTControl::~CommonNTControl() {
    // The question must not outlive the watcher it reads.
    if (inFlight_) inFlight_->wait();
}

QAction* CommonNTControl::Action(const QString& key) const { return FindToolAction(toolBar_, key); }

void CommonNTControl::RefreshStatus() {
    // asking_ lets only one question run at a time; timer ticks and Control calls that arrive
    // while one is outstanding are dropped.
    if (!ready_ || asking_) return;
    asking_ = true;
    // The watcher is only read here; the dialog outlives the question or drops the answer.
    ZEPntSvcWatcher* watcher = watcher_.get();
    inFlight_ = RunInBackground<std::string>(
        this, [watcher] { return watcher->Status(); },
        [this](const std::string& state) {
            // asking_ is cleared before the state is shown, so a RefreshStatus started from a
            // stateShown handler is not dropped.
            asking_ = false;
            ShowState(state, std::string());
            emit stateShown();
        });
}

void CommonNTControl::Control(bool start) {
    // A disabled button means the state is unknown or control is not ready; the call then does
    // nothing, even when Control is reached some other way.
    if (!ready_ || !Action(QString::fromLatin1(start ? "add" : "stop"))->isEnabled()) return;
    // Start and Stop run on the window's thread and return an empty text on success or the refusal
    // text otherwise.
    const std::string refused = start ? watcher_->StartNTservice() : watcher_->StopNTservice();
    if (!refused.empty()) {
        // The system's reason, and what to do when it is about permission.
        const std::string advice = CollectorAccess::ControlRefusalAdvice(
            refused, start ? "start" : "stop", ZEPntSvcCM::UnitName(watcher_->NTserviceNAME()),
            CollectorAccess::LoginNameForCommand(), CollectorAccess::CurrentMembership());
        pw_.gMsgBoxHandler.ZepMsgBox(
            std::string(start ? "The service could not be started:" : "The service could not be stopped:") + "\r\n" +
                refused + (advice.empty() ? std::string() : "\r\n\r\n" + advice),
            48);
    }
    // A fresh state is asked for in either case, so the buttons and label follow what the control
    // did.
    RefreshStatus();
}

CommonNTActivity::CommonNTActivity(ProcessWide& pw, QWidget* parent, std::shared_ptr<ZEPntSvcCM> manager)
    : QDialog(parent),
      pw_(pw),
      watcher_(NewWatcher(pw, std::move(manager))),
      toolBar_(NewToolBar(this)),
      log_(new QPlainTextEdit(this)),
      state_(new QLabel(this)),
      statusBar_(new QStatusBar(this)),
      timer_(new QTimer(this)),
      openFile_([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }) {
    setObjectName(QStringLiteral("CommonNTActivity"));
    // The trimmed name is used both for the title and as the service name passed to
    // InitServiceControl below.
    const QString name = QString::fromStdString(pw.gConfiguration.item(Key::InstanceServiceName)).trimmed();
    setWindowTitle(tr("NT Service Activity View for '%1'").arg(name));
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    AddButton(toolBar_, "refresh", tr("Refresh"), [this] { RefreshLog(); });
    AddButton(toolBar_, "order", tr("View Full Log"), [this] { ViewFullLog(); });
    AddButton(toolBar_, "help", tr("Help"), [this] { ShowHelpTopic(this, QStringLiteral("12049")); });
    AddButton(toolBar_, "close", tr("Close"), [this] { close(); });
    IconManager::initToolbar(toolBar_);
    log_->setObjectName(QStringLiteral("txtLog"));
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // state_ is never shown; ShowServiceState only fills its text, which is then copied into the
    // status bar's permanent label.
    state_->hide();
    auto* stateShown = new QLabel(this);
    stateShown->setObjectName(QStringLiteral("lblStateShown"));
    statusBar_->addPermanentWidget(stateShown);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar_);
    layout->addWidget(log_, 1);
    layout->addWidget(statusBar_);
    connect(timer_, &QTimer::timeout, this, &CommonNTActivity::RefreshLog);

    std::string error;
    const bool control = watcher_->InitServiceControl(name.toStdString(), error);
    if (!control) {
        pw.gMsgBoxHandler.ZepMsgBox(kInitFailed + error, 0);
        // The log is the service's file, not the service manager's: it is shown all the same.
        statusBar_->showMessage(name);
        ShowServiceState(state_, std::string());
        // Example: an init error "access denied" shows "Unknown (access denied)" in the status
        // bar.
        stateShown->setText(state_->text() + QStringLiteral(" (") + QString::fromStdString(error) +
                            QLatin1Char(')'));
    } else {
        statusBar_->showMessage(QString::fromStdString(watcher_->NTserviceNAME()));
        ShowServiceState(state_, watcher_->Status());
        stateShown->setText(state_->text());
    }
    // ready_ does not depend on control: RefreshLog reads the service's own file, so the log is
    // shown either way.
    ready_ = true;
    // 4096 bytes and 2 seconds are the values used when the settings are not whole numbers.
    bytes_ = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSize), 4096);
    const long seconds = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSeconds), 2);
    RefreshLog();
    if (seconds > 0) {
        // The cap of 86400 seconds keeps the millisecond value within int: 86400 * 1000 =
        // 86,400,000. A value of 0 or less starts no timer, leaving the first read and the Refresh
        // button.
        timer_->setInterval(static_cast<int>(std::min(seconds, 86400L) * 1000));
        timer_->start();
    }
    resize(900, 500);
}

CommonNTActivity::~CommonNTActivity() = default;

QAction* CommonNTActivity::Action(const QString& key) const { return FindToolAction(toolBar_, key); }

void CommonNTActivity::RefreshLog() {
    if (!ready_) return;
    // Reading a few kilobytes of a local file: quick enough for the window's thread.
    const QString text = QString::fromStdString(watcher_->RefreshLog(bytes_)).remove(QLatin1Char('\r'));
    // The text is only replaced when it changed, because setPlainText resets the document and with
    // it the scroll position and any selection.
    if (text != log_->toPlainText()) log_->setPlainText(text);
}

void CommonNTActivity::ViewFullLog() {
    // There are three outcomes before opening: no path named in the handle file, a named file that
    // no longer exists, and a file the desktop cannot open. Only the last message tells how else
    // to read the log.
    const std::string path = watcher_->LastLogFilePath();
    const std::string reader =
        "It can be read with\r\n    x27350-cli --home " + pw_.programFolder + " status --bytes 1000000\r\nor a text editor.";
    if (path.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox("The service has not named a session log yet: " +
                                         FileSystem::Join(pw_.programFolder, pw_.exeName + ".log_handle") +
                                         " is missing or empty.",
                                     MsgBox::Exclamation, std::string("View Full Log"));
        return;
    }
    if (!FileSystem::IsFile(path)) {
        pw_.gMsgBoxHandler.ZepMsgBox("The service's session log " + path + " does not exist (any more).",
                                     MsgBox::Exclamation, std::string("View Full Log"));
        return;
    }
    if (openFile_(QString::fromStdString(path))) return;
    pw_.gMsgBoxHandler.ZepMsgBox("The session log\r\n    " + path +
                                     "\r\ncould not be opened: the desktop has no application to open it with "
                                     "(none is set up for text files, or no desktop is running).\r\n" +
                                     reader,
                                 MsgBox::Exclamation, std::string("View Full Log"));
}
