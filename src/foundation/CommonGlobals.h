#pragma once

#include <string>

#include "base/DateTime.h"

struct ProcessWide;

// Reports a step: to the front end's activity list (interactive, when the
// verbosity lets the level through) and always to the session log.
void LogActivity(ProcessWide& pw, const std::string& text, int level);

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
