#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <type_traits>
#include <utility>

// Runs `f` on the thread of `context` (the window's) and waits for its
// result; directly when already there. An import's worker thread asks the
// window this way for a message box or a dialog.
template <class F>
auto RunOnGuiThread(QObject* context, F&& f) -> decltype(f()) {
    using R = decltype(f());
    if (QThread::currentThread() == context->thread()) return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            context, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
