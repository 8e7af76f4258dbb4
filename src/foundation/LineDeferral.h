#pragma once

#include <string>

struct ProcessWide;
class ZEPLoggerTXT;

// Where a thread's activity and session log lines go while something else
// gives out its output for it in order (an import hands its values, and the
// lines around them, to a thread of their own): LogActivity and
// ZEPLoggerTXT::WriteLog hand their lines to it instead of giving them out,
// so that each line keeps its place behind the values before it.
class ILineDeferral {
public:
    virtual ~ILineDeferral() = default;
    // The line that LogActivity(pw, text, level, listLevel) gives, in its turn.
    virtual void DeferActivity(ProcessWide& pw, const std::string& text, int level, int listLevel) = 0;
    // The line that log.WriteLog(text, level) writes, in its turn.
    virtual void DeferLog(ZEPLoggerTXT& log, const std::string& text, int level) = 0;
    // Returns once every line handed over is given out: before something
    // reads what was given out, or shows something of its own.
    virtual void Settle() = 0;
};

// The deferral of the calling thread's lines; null (the default) when they
// go out at once.
ILineDeferral* ThreadLineDeferral();
// Sets it; null ends it.
void SetThreadLineDeferral(ILineDeferral* deferral);
// Settles the calling thread's deferral when it has one.
void SettleThreadLines();
