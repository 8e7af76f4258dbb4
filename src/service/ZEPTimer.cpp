/*
 * Each timer gets a fresh GUID as its id and raises its Timer handler between two level-2 log
 * lines.
 */
#include "service/ZEPTimer.h"

#include "foundation/NetInfo.h"
#include "foundation/ZEPLoggerTXT.h"

ZEPTimer::ZEPTimer() : id_(ZEPguid::GetNewGUID()) {}

void ZEPTimer::RaiseTimer() {
    if (log_) log_->WriteLog(id_ + " callback entered.", 2);
    if (Timer) Timer();
    if (log_) log_->WriteLog(id_ + " callback exited.", 2);
}
