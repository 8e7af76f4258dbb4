#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "targetdb/ConnectionSetup.h"

struct ProcessWide;
class QLabel;
class QPushButton;

// The small window shown while a connection to Velm is being opened
// interactively. Show, Hide and LetEventsRun may be called from any thread:
// the window's own thread shows and hides it. In the modal form the window
// is shown modally over its owner while a worker thread opens the
// connection, so that it is drawn and the owner waits; the outcome is read
// from AttemptConnect and ResErrorMessage.
class CommonUIConnectProgress : public QDialog, public IConnectProgress {
    Q_OBJECT
public:
    explicit CommonUIConnectProgress(ProcessWide& pw, QWidget* parent = nullptr);
    // Abandons an attempt of TryConnection still waited for.
    ~CommonUIConnectProgress() override;

    void Show() override;
    void Hide() override;
    // On the window's thread: runs its pending events (not the operator's
    // input, which must not start anything while a connection is opened).
    // Elsewhere the window's thread is free to draw, and nothing is needed.
    void LetEventsRun() override;
    // Opens the connection on a worker thread while the window is shown
    // modally, reporting the attempt through LogActivity. Always answers.
    std::optional<bool> AttemptModally(DbConnection& connection, std::string& errorText) override;

    // The form that can be cancelled: opens `connection` and closes it again
    // on a worker thread that owns it, while the window is shown with its
    // Cancel button (not modal: its owner stays usable), running the
    // window's events until the answer comes. True when it connected,
    // otherwise false with errorText ("number - description"); nothing when
    // the attempt was abandoned (Cancel, Abandon, or the window going): the
    // worker then finishes on its own and its answer is dropped.
    std::optional<bool> TryConnection(std::unique_ptr<DbConnection> connection, std::string& errorText);
    // Stops waiting for the attempt of TryConnection, if one is waited for.
    void Abandon();
    // Worker threads of TryConnection not finished yet (abandoned ones too).
    static int AttemptsUnderWay();
    QPushButton* CancelButton() const { return cancel_; }

    // The last modal attempt: whether it connected, and otherwise why not
    // ("number - description").
    bool AttemptConnect() const { return attemptConnect_; }
    const std::string& ResErrorMessage() const { return resErrorMessage_; }
    // True while a modal attempt runs.
    bool Attempting() const { return attempting_; }
    QLabel* Label() const { return label_; }

public slots:
    // The window cannot be closed while the modal form opens the
    // connection; in the form that can be cancelled, closing it cancels.
    void reject() override;

private:
    struct PendingAttempt;
    bool AttemptHere(DbConnection& connection);
    void AttemptFinished(bool connected, const std::string& error);

    ProcessWide& pw_;
    QLabel* label_;
    QPushButton* cancel_;
    // The attempt of TryConnection waited for; shared with the worker's answer.
    std::shared_ptr<PendingAttempt> pending_;
    bool attemptConnect_ = false;
    std::string resErrorMessage_;
    bool attempting_ = false;
};
