#pragma once

#include <QDialog>
#include <QPointer>
#include <QThread>
#include <memory>
#include <string>

#include "service/ZEPntSvcCM.h"

struct ProcessWide;
class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QToolBar;
class ZEPntSvcWatcher;

// The colour a service state is shown in ("N/A" in red for an error text);
// an unknown text keeps the label's colour.
void ShowServiceState(QLabel* label, const std::string& state);

// The status and control dialog of the installed service named by
// "OPTIONS\INSTANCE_SERVICE_NAME": its state, polled every
// "OPTIONS\REFRESH_STATUS_SECONDS" off the window's thread, and Start and
// Stop. A control the system refuses shows the system's reason.
class CommonNTControl : public QDialog {
    Q_OBJECT
public:
    explicit CommonNTControl(ProcessWide& pw, QWidget* parent = nullptr,
                             std::shared_ptr<ZEPntSvcCM> manager = std::make_shared<ZEPntSvcCM>());
    ~CommonNTControl() override;

    QLabel* StateLabel() const { return state_; }
    QStatusBar* StatusBar1() const { return statusBar_; }
    QTimer* StatusTimer() const { return timer_; }
    QAction* Action(const QString& key) const;
    // Asks for the state now (the answer arrives on the window's thread).
    void RefreshStatus();
    bool Ready() const { return ready_; }

signals:
    void stateShown();

private:
    void Control(bool start);

    ProcessWide& pw_;
    std::unique_ptr<ZEPntSvcWatcher> watcher_;
    QToolBar* toolBar_;
    QLabel* state_;
    QStatusBar* statusBar_;
    QTimer* timer_;
    bool ready_ = false;
    bool asking_ = false;
    QPointer<QThread> inFlight_;
};

// A view of the tail of the service's current session log, newest line
// first, refreshed every "OPTIONS\REFRESH_LOG_SECONDS" with the last
// "OPTIONS\REFRESH_LOGSIZE" bytes. Several may be open at once.
class CommonNTActivity : public QDialog {
    Q_OBJECT
public:
    explicit CommonNTActivity(ProcessWide& pw, QWidget* parent = nullptr,
                              std::shared_ptr<ZEPntSvcCM> manager = std::make_shared<ZEPntSvcCM>());
    ~CommonNTActivity() override;

    QPlainTextEdit* LogBox() const { return log_; }
    QStatusBar* StatusBar1() const { return statusBar_; }
    QTimer* LogTimer() const { return timer_; }
    QAction* Action(const QString& key) const;
    void RefreshLog();
    bool Ready() const { return ready_; }

private:
    ProcessWide& pw_;
    std::unique_ptr<ZEPntSvcWatcher> watcher_;
    QToolBar* toolBar_;
    QPlainTextEdit* log_;
    QLabel* state_;  // hidden; its text goes to the status bar
    QStatusBar* statusBar_;
    QTimer* timer_;
    long bytes_ = 4096;
    bool ready_ = false;
};
