/*
 * Keeps each thread's line deferral in a thread-local pointer, so one thread's deferral never
 * affects another's lines.
 */
#include "foundation/LineDeferral.h"

namespace {
thread_local ILineDeferral* tDeferral = nullptr;
}  // namespace

ILineDeferral* ThreadLineDeferral() { return tDeferral; }

void SetThreadLineDeferral(ILineDeferral* deferral) { tDeferral = deferral; }

void SettleThreadLines() {
    if (tDeferral) tDeferral->Settle();
}
