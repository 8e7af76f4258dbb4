/*
 * Runs one job at a time on a thread made by QThread::create. Start may take the run lock, then
 * clears the stop flag and launches the thread. The finished handler deletes the thread and clears
 * thread_, which is what lets the next Start through.
 */
#include "ui/ImportController.h"

#include <exception>
#include <memory>
#include <optional>

#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/RunLock.h"
#include "platform/Clock.h"

ImportController::ImportController(ProcessWide& pw, QObject* parent) : QObject(parent), pw_(pw) {}

// Blocks until the worker ends, so the worker's captured this stays valid.
ImportController::~ImportController() { Wait(); }

bool ImportController::Start(const QString& what, bool takeRunLock, Job job) {
    if (thread_) return false;
    // Shared with the worker lambda so the lock lives as long as the job; the reset at its end
    // releases it, even after an exception is logged.
    auto lock = std::make_shared<std::optional<RunLock>>();
    if (takeRunLock) {
        std::string heldBy, error;
        *lock = RunLock::Take(pw_.programFolder, "x27350 " + what.toStdString(), pw_.clock.Now(), false, heldBy, error);
        // With no lock and no error the text names heldBy as the holder; otherwise it gives the
        // error.
        if (!*lock) {
            const std::string text = error.empty() ? "Another import is running in this program folder (" + heldBy +
                                                         "); this one was not started. Try again when it has ended."
                                                   : "Cannot take the run lock of the program folder: " + error;
            LogActivity(pw_, text, 0);
            pw_.gMsgBoxHandler.ZepMsgBox(text, MsgBox::Exclamation);
            return false;
        }
    }
    stop_ = false;
    what_ = what;
    thread_ = QThread::create([this, lock, what, job = std::move(job)] {
        try {
            job([this] { return stop_.load(); });
        } catch (const std::exception& e) {
            // An error that escaped the command must not end the program.
            LogActivity(pw_, what.toStdString() + " ended with an unexpected error: " + e.what(), 0);
        } catch (...) {
            LogActivity(pw_, what.toStdString() + " ended with an unexpected error.", 0);
        }
        lock->reset();
    });
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit busyChanged(false);
        emit finished();
    });
    thread_->start();
    emit busyChanged(true);
    return true;
}

void ImportController::Wait() {
    if (thread_) thread_->wait();
}
