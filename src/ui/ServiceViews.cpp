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
const char* const kInitFailed = "Failed to Initialize Service Control for the following reason : \r\n";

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

QAction* AddButton(QToolBar* bar, const char* key, const QString& caption, std::function<void()> run) {
    return AddToolButton(bar, key, caption, QString(), std::move(run));
}
}  // namespace

void ShowServiceState(QLabel* label, const std::string& state) {
    static const char* const red[] = {"Stopped",          "Start Pending", "Stop Pending",
                                      "Continue Pending", "Pause Pending", "Paused"};
    QString colour;
    QString text = QString::fromStdString(state);
    if (state.find("ERROR:") != std::string::npos) {
        text = QStringLiteral("N/A");
        colour = QStringLiteral("#ff0000");
    } else if (state == "Running") {
        colour = QStringLiteral("#00c000");
    } else {
        for (const char* r : red) {
            if (state == r) colour = QStringLiteral("#ff0000");
        }
    }
    label->setText(text);
    if (!colour.isEmpty()) label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
}

CommonNTControl::CommonNTControl(ProcessWide& pw, QWidget* parent, std::shared_ptr<ZEPntSvcCM> manager)
    : QDialog(parent),
      pw_(pw),
      watcher_(NewWatcher(pw, std::move(manager))),
      toolBar_(NewToolBar(this)),
      state_(new QLabel(tr("Stopped"), this)),
      statusBar_(new QStatusBar(this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CommonNTControl"));
    setWindowTitle(tr("NT Service Status and Control"));
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    AddButton(toolBar_, "add", tr("Start Service"), [this] { Control(true); });
    AddButton(toolBar_, "stop", tr("Stop Service"), [this] { Control(false); });
    AddButton(toolBar_, "help", tr("Help"), [this] { ShowHelpTopic(this, QStringLiteral("12047")); });
    AddButton(toolBar_, "close", tr("Close"), [this] { hide(); });
    IconManager::initToolbar(toolBar_);
    state_->setObjectName(QStringLiteral("lblStatus"));
    QFont big = state_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    state_->setFont(big);
    state_->setAlignment(Qt::AlignCenter);
    auto* note =
        new QLabel(tr("You must be a Windows Administrator in order to start or stop services") + QStringLiteral("\n") +
                       tr("(on Linux: root, or a member of the group %1)").arg(QString::fromLatin1(CollectorAccess::Group)),
                   this);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar_);
    layout->addWidget(state_, 1);
    layout->addWidget(note);
    layout->addWidget(statusBar_);

    std::string error;
    ready_ = watcher_->InitServiceControl(pw.gConfiguration.item(Key::InstanceServiceName), error);
    if (!ready_) {
        pw.gMsgBoxHandler.ZepMsgBox(kInitFailed + error, 0);
    } else {
        statusBar_->showMessage(QString::fromStdString(watcher_->NTserviceNAME()));
        ShowServiceState(state_, watcher_->Status());
    }
    const int seconds = ZEPntSvcWatcher::StatusRefreshSeconds(pw.gConfiguration.item(Key::RefreshStatusSeconds));
    timer_->setInterval(seconds * 1000);
    connect(timer_, &QTimer::timeout, this, &CommonNTControl::RefreshStatus);
    if (ready_) timer_->start();
    resize(440, 220);
}

CommonNTControl::~CommonNTControl() {
    // The question must not outlive the watcher it reads.
    if (inFlight_) inFlight_->wait();
}

QAction* CommonNTControl::Action(const QString& key) const { return FindToolAction(toolBar_, key); }

void CommonNTControl::RefreshStatus() {
    if (!ready_ || asking_) return;
    asking_ = true;
    // The watcher is only read here; the dialog outlives the question or drops the answer.
    ZEPntSvcWatcher* watcher = watcher_.get();
    inFlight_ = RunInBackground<std::string>(
        this, [watcher] { return watcher->Status(); },
        [this](const std::string& state) {
            asking_ = false;
            ShowServiceState(state_, state);
            emit stateShown();
        });
}

void CommonNTControl::Control(bool start) {
    if (!ready_) return;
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
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CommonNTActivity"));
    const QString name = QString::fromStdString(pw.gConfiguration.item(Key::InstanceServiceName)).trimmed();
    setWindowTitle(tr("NT Service Activity View for '%1'").arg(name));
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    AddButton(toolBar_, "refresh", tr("Refresh"), [this] { RefreshLog(); });
    AddButton(toolBar_, "order", tr("View Full Log"), [this] {
        const std::string path = watcher_->LastLogFilePath();
        if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
    AddButton(toolBar_, "help", tr("Help"), [this] { ShowHelpTopic(this, QStringLiteral("12049")); });
    AddButton(toolBar_, "close", tr("Close"), [this] { close(); });
    IconManager::initToolbar(toolBar_);
    log_->setObjectName(QStringLiteral("txtLog"));
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    state_->hide();
    auto* stateShown = new QLabel(this);
    statusBar_->addPermanentWidget(stateShown);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar_);
    layout->addWidget(log_, 1);
    layout->addWidget(statusBar_);
    connect(timer_, &QTimer::timeout, this, &CommonNTActivity::RefreshLog);

    std::string error;
    ready_ = watcher_->InitServiceControl(name.toStdString(), error);
    if (!ready_) {
        pw.gMsgBoxHandler.ZepMsgBox(kInitFailed + error, 0);
    } else {
        statusBar_->showMessage(QString::fromStdString(watcher_->NTserviceNAME()));
        ShowServiceState(state_, watcher_->Status());
        stateShown->setText(state_->text());
        bytes_ = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSize), 4096);
        const long seconds = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSeconds), 2);
        RefreshLog();
        if (seconds > 0) {
            timer_->setInterval(static_cast<int>(std::min(seconds, 86400L) * 1000));
            timer_->start();
        }
    }
    resize(900, 500);
}

CommonNTActivity::~CommonNTActivity() = default;

QAction* CommonNTActivity::Action(const QString& key) const { return FindToolAction(toolBar_, key); }

void CommonNTActivity::RefreshLog() {
    if (!ready_) return;
    // Reading a few kilobytes of a local file: quick enough for the window's thread.
    const QString text = QString::fromStdString(watcher_->RefreshLog(bytes_)).remove(QLatin1Char('\r'));
    if (text != log_->toPlainText()) log_->setPlainText(text);
}
