#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

// Runs `work` on a worker thread, then `done` with its result on the thread
// of `context` (a dialog), so that network and database work never blocks a
// window. When `context` is gone by then, the result is dropped. `work` must
// not touch `context` or anything it owns: give it copies. The worker thread
// is returned so that an owner can wait for it (hold it in a QPointer: it is
// deleted once it has finished).
template <class R>
QThread* RunInBackground(QObject* context, std::function<R()> work, std::function<void(R)> done) {
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work());
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, result, done] {
                if (guard) done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}
