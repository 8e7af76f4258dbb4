#pragma once

#include <QDialog>
#include <QPointer>
#include <QThread>
#include <functional>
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

// One of the state texts the service manager wrapper gives for a service it
// could look at ("Running", "Stopped", the pending states, "Paused").
bool IsKnownServiceState(const std::string& state);
// The colour a service state is shown in ("N/A" in red for an error text,
// "Unknown" in grey for no state); another text keeps the label's colour.
void ShowServiceState(QLabel* label, const std::string& state);

// The status and control dialog of the installed service named by
// "OPTIONS\INSTANCE_SERVICE_NAME": its state, polled every
// "OPTIONS\REFRESH_STATUS_SECONDS" off the window's thread, and Start and
// Stop. A control the system refuses shows the system's reason. While the
// state cannot be read it shows "Unknown" (or "N/A" for an error), why, and
// Start and Stop are disabled.
class CommonNTControl : public QDialog {
    Q_OBJECT
public:
    explicit CommonNTControl(ProcessWide& pw, QWidget* parent = nullptr,
                             std::shared_ptr<ZEPntSvcCM> manager = std::make_shared<ZEPntSvcCM>());
    ~CommonNTControl() override;

    QLabel* StateLabel() const { return state_; }
    // Why the state is not known; hidden while it is.
    QLabel* ReasonLabel() const { return reason_; }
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
    // Shows `state` (`whyUnknown`: why there is none) and enables Start and Stop for a known one.
    void ShowState(const std::string& state, const std::string& whyUnknown);

    ProcessWide& pw_;
    std::unique_ptr<ZEPntSvcWatcher> watcher_;
    QToolBar* toolBar_;
    QLabel* state_;
    QLabel* reason_;
    QStatusBar* statusBar_;
    QTimer* timer_;
    bool ready_ = false;
    bool asking_ = false;
    QPointer<QThread> inFlight_;
};

// A view of the tail of the service's current session log, newest line
// first, refreshed every "OPTIONS\REFRESH_LOG_SECONDS" with the last
// "OPTIONS\REFRESH_LOGSIZE" bytes. Several may be open at once. The log is
// shown whether or not the service manager can be reached.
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
    // Opens the whole session log with the desktop's application for it; a
    // box says why when it cannot.
    void ViewFullLog();
    bool Ready() const { return ready_; }
    // How View Full Log hands a file to the desktop (tests replace it).
    void SetFileOpener(std::function<bool(const QString& path)> open) { openFile_ = std::move(open); }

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
    std::function<bool(const QString&)> openFile_;
};
