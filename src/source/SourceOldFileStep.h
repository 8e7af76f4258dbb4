#pragma once

#include <string>

struct ProcessWide;

// The step at the end of a facility (and when a source object is released):
// removes the data files of `sourceFolder` older than the removal days, then
// archives those older than the archive days, each as its settings ask. Each
// step stands alone: a broken setting of one does not stop the other. A step
// that fails is reported ("Error while archiving old data files: ...") and
// nothing of it reaches the caller.
void ArchiveAndRemoveOldFiles(ProcessWide& pw, const std::string& sourceFolder) noexcept;
