/*
 * Forwards the reader's log and activity calls to the process-wide log, whose verbosity decides
 * Logs, and cuts data-file text down to message size.
 */
#include "source/SourceLog.h"

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

bool SourceLog::Logs(int level) const { return pw_.gLog.Verbosity() >= level; }

void SourceLog::Log(const std::string& text, int level) const { pw_.gLog.WriteLog(text, level); }

void SourceLog::Activity(const std::string& text, int level) const { LogActivity(pw_, text, level); }

std::string LogExcerpt(std::string_view text) { return TextForms::Excerpt(text, kExcerptLength); }
