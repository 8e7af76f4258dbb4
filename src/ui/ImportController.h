#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

struct ProcessWide;

// Runs the window's long commands (imports, connection tests) on a worker
// thread, one at a time, so that the window stays responsive. An import
// holds the program folder's run lock while it runs, like every other run,
// and can be asked to stop between two slots.
class ImportController : public QObject {
    Q_OBJECT
public:
    ImportController(ProcessWide& pw, QObject* parent = nullptr);
    ~ImportController() override;

    // What the job is given: whether a stop was asked for.
    using Job = std::function<void(const std::function<bool()>& shouldStop)>;

    // Starts `job` on the worker thread. With `takeRunLock` the program
    // folder's run lock is taken first; when another run holds it the job is
    // not started, and a message box says who holds it. False when nothing
    // was started (also while another job runs).
    bool Start(const QString& what, bool takeRunLock, Job job);
    bool Busy() const { return thread_ != nullptr; }
    // What the running job is (as Start was told); "" when none runs.
    QString Running() const { return thread_ ? what_ : QString(); }
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Waits for the running job (used when the process ends).
    void Wait();

signals:
    void busyChanged(bool busy);
    void finished();

private:
    ProcessWide& pw_;
    QThread* thread_ = nullptr;
    QString what_;
    std::atomic<bool> stop_{false};
};
