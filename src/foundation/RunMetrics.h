#pragma once

#include <optional>
#include <string>

#include "foundation/RunRecord.h"

// The run record in the Prometheus text exposition format, for a node
// exporter's textfile collector: one file per program folder in the folder
// that OPTIONS\METRICS_FOLDER names, each series labelled with the program
// folder.

// The metrics file's name for a program folder: "x27350.prom" for a folder
// named x27350 (the service's /var/lib/x27350), "x27350-NAME.prom" for any
// other folder NAME (/var/lib/x27350/plant2 gives x27350-plant2.prom), so
// that the collectors of one machine can share a textfile folder. Characters
// other than letters, digits, '.', '_' and '-' become '_'.
std::string MetricsFileName(const std::string& programFolder);

// The exposition text of a record: # HELP and # TYPE once per metric, then
// its samples; every sample labelled folder="<the record's folder>".
std::string MetricsText(const RunRecord& record);

// A label value as the format writes it between quotes: '\' as "\\",
// '"' as "\"" and a line break as "\n".
std::string EscapeLabelValue(const std::string& value);

// The folder label of the first sample of an exposition text (unescaped);
// nothing when no sample carries one. Tells whose file an existing one is.
std::optional<std::string> FolderLabelOf(const std::string& text);
