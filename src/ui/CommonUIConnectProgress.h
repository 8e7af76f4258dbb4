#pragma once

#include <QDialog>
#include <string>

#include "targetdb/ConnectionSetup.h"

struct ProcessWide;
class QLabel;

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

    void Show() override;
    void Hide() override;
    // On the window's thread: runs its pending events (not the operator's
    // input, which must not start anything while a connection is opened).
    // Elsewhere the window's thread is free to draw, and nothing is needed.
    void LetEventsRun() override;
    // Opens the connection on a worker thread while the window is shown
    // modally, reporting the attempt through LogActivity. Always answers.
    std::optional<bool> AttemptModally(DbConnection& connection, std::string& errorText) override;

    // The last modal attempt: whether it connected, and otherwise why not
    // ("number - description").
    bool AttemptConnect() const { return attemptConnect_; }
    const std::string& ResErrorMessage() const { return resErrorMessage_; }
    // True while a modal attempt runs.
    bool Attempting() const { return attempting_; }
    QLabel* Label() const { return label_; }

public slots:
    // The window cannot be closed while the connection is being opened.
    void reject() override;

private:
    bool AttemptHere(DbConnection& connection);
    void AttemptFinished(bool connected, const std::string& error);

    ProcessWide& pw_;
    QLabel* label_;
    bool attemptConnect_ = false;
    std::string resErrorMessage_;
    bool attempting_ = false;
};
