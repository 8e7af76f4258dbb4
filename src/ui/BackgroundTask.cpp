/*
 * Keeps a registry of the worker threads that RunInBackground starts, so that the program can wait
 * for all of them before shutting down.
 */
#include "ui/BackgroundTask.h"

#include <algorithm>
#include <vector>

namespace {
// Touched on the window's thread only.
std::vector<QPointer<QThread>>& Workers() {
    static std::vector<QPointer<QThread>> workers;
    return workers;
}
}  // namespace

void KeepTrackOfBackgroundWork(QThread* thread) {
    auto& workers = Workers();
    // A QPointer becomes null once its thread deletes itself after finishing, so finished threads
    // are pruned before each new one is added.
    workers.erase(std::remove_if(workers.begin(), workers.end(), [](const QPointer<QThread>& t) { return !t; }),
                  workers.end());
    workers.emplace_back(thread);
}

void WaitForBackgroundWork() {
    for (const QPointer<QThread>& thread : Workers()) {
        if (thread) thread->wait();
    }
    // Each thread has been waited for by now, so the list is emptied.
    Workers().clear();
}
