#include "ui/CommonUIConnectProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>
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
      label_(new QLabel(tr("Connecting to Korvan Velm..."), this)) {
    setObjectName(QStringLiteral("CommonUIConnectProgress"));
    setWindowTitle(QtMessageBoxPresenter::DefaultTitle());
    IconManager::InitForm(this, QStringLiteral("CONNECT"));
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(label_);
    setFixedSize(sizeHint().expandedTo(QSize(300, 80)));
}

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

std::optional<bool> CommonUIConnectProgress::AttemptModally(DbConnection& connection, std::string& errorText) {
    return RunOnGuiThread(this, [&]() -> std::optional<bool> {
        const bool connected = AttemptHere(connection);
        if (!connected) errorText = resErrorMessage_;
        return connected;
    });
}

bool CommonUIConnectProgress::AttemptHere(DbConnection& connection) {
    attemptConnect_ = false;
    resErrorMessage_.clear();
    LogActivity(pw_, "Connecting to Korvan Velm server '" + connection.DataSource() + "' ...", 0);
    attempting_ = true;
    std::thread worker([this, &connection] {
        bool connected = false;
        std::string error;
        try {
            connection.Open();
            connected = true;
        } catch (const ZepError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = ZepError(ZepErrors::Unspecified, e.what()).text();
        } catch (...) {
            error = ZepError(ZepErrors::Unspecified, "Unknown error").text();
        }
        // Queued: handled by the modal loop below, even when it comes first.
        QMetaObject::invokeMethod(
            this, [this, connected, error] { AttemptFinished(connected, error); }, Qt::QueuedConnection);
    });
    exec();
    worker.join();
    attempting_ = false;
    LogActivity(
        pw_, attemptConnect_ ? "Connection to Korvan Velm was established." : "Failed to Connect to Korvan Velm.", 0);
    return attemptConnect_;
}

void CommonUIConnectProgress::AttemptFinished(bool connected, const std::string& error) {
    attemptConnect_ = connected;
    resErrorMessage_ = error;
    done(connected ? QDialog::Accepted : QDialog::Rejected);
}

void CommonUIConnectProgress::reject() {
    if (attempting_) return;
    QDialog::reject();
}
