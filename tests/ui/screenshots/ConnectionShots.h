#pragma once

#include "ui/screenshots/Shots.h"

// The connection settings dialog and the collector dialog, filled from the
// program folder's settings. The collector list is whatever the configured
// database gives (only its first entry when none can be reached).
void TakeConnectionShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots);
