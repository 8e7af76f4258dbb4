/*
 * Shows a small connecting window while a database connection is opened on a worker thread, in two
 * forms. In the modal form (AttemptModally through AttemptHere), the dialog's own exec loop runs
 * until the worker's queued answer reaches AttemptFinished, which records the outcome in
 * attemptConnect_ and resErrorMessage_ and ends the loop. The cancellable form, TryConnection,
 * hands the connection to a detached worker and waits in a local event loop. Its answer travels
 * through the application object into a shared PendingAttempt, so Abandon, Cancel or the window's
 * destruction can stop the waiting without the worker ever touching the window.
 */
#include "ui/CommonUIConnectProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>

#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "platform/DbConnection.h"
#include "ui/GuiThread.h"
#include "ui/IconManager.h"
#include "ui/QtMessageBoxPresenter.h"

CommonUIConnectProgress::CommonUIConnectProgress(ProcessWide& pw, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      pw_(pw),
      label_(new QLabel(tr("Connecting to Korvan Velm..."), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("CommonUIConnectProgress"));
    setWindowTitle(QtMessageBoxPresenter::DefaultTitle());
    IconManager::InitForm(this, QStringLiteral("CONNECT"));
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(label_);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setAutoDefault(false);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &CommonUIConnectProgress::Abandon);
    // The window keeps a fixed size of at least 300 by 80, or larger when the label and button
    // need more room.
    setFixedSize(sizeHint().expandedTo(QSize(300, 80)));
    // Only the form that can be cancelled shows the button.
    cancel_->hide();
}

// Quits the local loop of a TryConnection still waiting, so that call returns; its QPointer then
// finds the window gone and it answers nothing.
CommonUIConnectProgress::~CommonUIConnectProgress() { Abandon(); }

// Widgets may only be shown on the thread that owns them, so a call from another thread is queued
// there; on that thread it runs at once.
void CommonUIConnectProgress::Show() {
    // Not waited for: the caller goes on to open the connection.
    QMetaObject::invokeMethod(
        this,
        [this] {
            show();
            raise();
        },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void CommonUIConnectProgress::Hide() {
    QMetaObject::invokeMethod(
        this, [this] { hide(); }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void CommonUIConnectProgress::LetEventsRun() {
    if (QThread::currentThread() == thread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// errorText is written only on failure; after a success it keeps whatever the caller put in it.
std::optional<bool> CommonUIConnectProgress::AttemptModally(DbConnection& connection, std::string& errorText) {
    return RunOnGuiThread(this, [&]() -> std::optional<bool> {
        const bool connected = AttemptHere(connection);
        if (!connected) errorText = resErrorMessage_;
        return connected;
    });
}

namespace {

// Raised on the window's thread before a worker starts and lowered by the worker only after it has
// posted its answer, so abandoned workers stay counted until they really end.
std::atomic<int> attemptsUnderWay{0};

// An attempt's outcome, as a worker thread reports it.
struct Outcome {
    bool connected = false;
    std::string error;
};

// Turns every exception into text so that none leaves the worker thread, since an exception
// escaping a std::thread function ends the process. When Close throws after a successful Open,
// connected stays true and error is filled as well.
Outcome OpenAndClose(DbConnection& connection, bool closeAfter) {
    Outcome o;
    try {
        connection.Open();
        o.connected = true;
        if (closeAfter) connection.Close();
    } catch (const ZepError& e) {
        o.error = e.text();
    } catch (const std::exception& e) {
        o.error = ZepError(ZepErrors::Unspecified, e.what()).text();
    } catch (...) {
        o.error = ZepError(ZepErrors::Unspecified, "Unknown error").text();
    }
    return o;
}

}  // namespace

// Touched on the window's thread only: the worker's answer is queued there.
struct CommonUIConnectProgress::PendingAttempt {
    // Points at a stack-local loop in TryConnection, so it must be cleared before that loop goes
    // out of scope.
    QEventLoop* loop = nullptr;  // null once nobody waits
    std::optional<Outcome> outcome;
};

int CommonUIConnectProgress::AttemptsUnderWay() { return attemptsUnderWay.load(); }

std::optional<bool> CommonUIConnectProgress::TryConnection(std::unique_ptr<DbConnection> connection,
                                                           std::string& errorText) {
    // A second attempt while one is waited for, or a null connection, gets no answer and logs
    // nothing.
    if (pending_ || !connection) return std::nullopt;
    LogActivity(pw_, "Connecting to Korvan Velm server '" + connection->DataSource() + "' ...", 0);
    QEventLoop loop;
    auto pending = std::make_shared<PendingAttempt>();
    pending->loop = &loop;
    pending_ = pending;
    ++attemptsUnderWay;
    // The worker owns the connection and reaches nothing of this window: its
    // answer goes through the application object to the shared state, which
    // outlives both.
    std::thread([pending, connection = std::move(connection)]() mutable {
        Outcome outcome = OpenAndClose(*connection, true);
        // Destroys the connection on the worker thread, before the answer is posted.
        connection.reset();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [pending, outcome = std::move(outcome)] {
                    pending->outcome = outcome;
                    if (pending->loop) pending->loop->quit();
                },
                Qt::QueuedConnection);
        }
        --attemptsUnderWay;
    }).detach();

    // The events run by loop.exec below may delete this window, and the QPointer tells whether
    // that happened.
    QPointer<CommonUIConnectProgress> self(this);
    cancel_->show();
    setModal(false);
    show();
    raise();
    loop.exec();
    // Cleared before the stack loop dies, so a late answer from an abandoned worker only stores
    // its outcome and quits nothing.
    pending->loop = nullptr;
    // The window may have gone while the events ran.
    if (!self) return std::nullopt;
    pending_.reset();
    hide();
    cancel_->hide();
    // No outcome means Abandon quit the loop (Cancel, reject or the destructor) before the worker
    // answered.
    if (!pending->outcome) {
        LogActivity(pw_, "Connection attempt to Korvan Velm was cancelled.", 0);
        return std::nullopt;
    }
    LogActivity(pw_,
                pending->outcome->connected ? "Connection to Korvan Velm was established."
                                            : "Failed to Connect to Korvan Velm.",
                0);
    if (!pending->outcome->connected) errorText = pending->outcome->error;
    return pending->outcome->connected;
}

void CommonUIConnectProgress::Abandon() {
    if (pending_ && pending_->loop) pending_->loop->quit();
}

bool CommonUIConnectProgress::AttemptHere(DbConnection& connection) {
    attemptConnect_ = false;
    resErrorMessage_.clear();
    LogActivity(pw_, "Connecting to Korvan Velm server '" + connection.DataSource() + "' ...", 0);
    attempting_ = true;
    // The worker borrows the connection by reference, and the join after exec keeps the caller's
    // connection in use until the worker is done. The connection is left open (closeAfter false)
    // for the caller.
    std::thread worker([this, &connection] {
        const Outcome o = OpenAndClose(connection, false);
        // Queued: handled by the modal loop below, even when it comes first.
        QMetaObject::invokeMethod(
            this, [this, o] { AttemptFinished(o.connected, o.error); }, Qt::QueuedConnection);
    });
    // Ends only through AttemptFinished's done(): reject ignores Escape and closing while
    // attempting_ is set. The answer is queued, so it is handled inside this loop even if the
    // worker finishes before exec starts.
    exec();
    worker.join();
    attempting_ = false;
    LogActivity(
        pw_, attemptConnect_ ? "Connection to Korvan Velm was established." : "Failed to Connect to Korvan Velm.", 0);
    return attemptConnect_;
}

// done() records the result code and makes the exec in AttemptHere return.
void CommonUIConnectProgress::AttemptFinished(bool connected, const std::string& error) {
    attemptConnect_ = connected;
    resErrorMessage_ = error;
    done(connected ? QDialog::Accepted : QDialog::Rejected);
}

void CommonUIConnectProgress::reject() {
    // Ignored during a modal attempt. Otherwise it also quits a TryConnection still waiting, so
    // closing the window cancels that attempt.
    if (attempting_) return;
    Abandon();
    QDialog::reject();
}
