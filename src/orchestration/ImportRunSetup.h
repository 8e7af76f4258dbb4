#pragma once

#include <memory>

#include "import/ImportRun.h"

struct ProcessWide;
class IImportSource;

// What the run classes are built from, out of the process-wide objects.

// The process's session log, activity lines, configuration and audit user.
ImportRunContext RunContextOf(ProcessWide& pw);

// The source of a run about to start, by the keep-the-source rule: the one
// the process keeps (pw.customSource) unless "SOURCE\STATICCOMMONIMPORT"
// renews it for every import, or none was made yet. A new one is
// pw.sourceFactory's, or else the SCADA CSV source; a SCADA CSV source keeps
// the index of the data files in the program folder (DataFileIndex), which
// only an import, holding the run lock, writes. Logs the run's first line
// and what became of the source; null, after the run's error line, when the
// setting cannot be read or no source could be made.
std::shared_ptr<IImportSource> SourceForRun(ProcessWide& pw);
