#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

// Runs `work` on a worker thread, then `done` with its result on the
// window's thread, so that network and database work never blocks a window.
// When `context` (a dialog) is gone by then, the result is dropped: the
// answer goes through the application object, which outlives the dialog,
// and the guard is looked at on the window's thread only, where the dialog
// is destroyed. `work` must not touch `context` or anything it owns: give
// it copies. The worker thread is returned so that an owner can wait for it
// (hold it in a QPointer: it is deleted once it has finished); one nobody
// waits for is waited for by WaitForBackgroundWork.
// Notes a worker thread of RunInBackground (on the window's thread).
void KeepTrackOfBackgroundWork(QThread* thread);
// Waits for every worker thread of RunInBackground still running: the
// program calls it before the objects the workers may use go away.
void WaitForBackgroundWork();

template <class R>
QThread* RunInBackground(QObject* context, std::function<R()> work, std::function<void(R)> done) {
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work());
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, result, done] {
                if (guard) done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KeepTrackOfBackgroundWork(thread);
    thread->start();
    return thread;
}
