#pragma once

#include <string>

#include "base/DateTime.h"

struct ProcessWide;

// Reports a step: to the front end's activity list (interactive, when the
// verbosity lets the level through) and always to the session log.
void LogActivity(ProcessWide& pw, const std::string& text, int level);
// The same for a step whose line the session log keeps at `level` but that
// the activity list shows only from verbosity `listLevel` on (a line per
// item of a long list, say, that would bury the operator's lines).
void LogActivity(ProcessWide& pw, const std::string& text, int level, int listLevel);

// `value` rounded to `digits` decimal places, halves away from zero; the
// value unchanged when it cannot be rounded.
double RoundTo(double value, int digits);

// The user written into audit columns.
std::string AuditUserName(const ProcessWide& pw);

// Saves the configuration when it has unsaved changes, asking for the
// configuration password first when protection is on and somebody is there
// to answer. True only when saved; otherwise `why`, when given, says why
// not ("nothing was changed" when there was nothing to save).
bool SaveConfiguration(ProcessWide& pw, std::string* why = nullptr);
