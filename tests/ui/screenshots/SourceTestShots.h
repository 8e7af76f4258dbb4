#pragma once

#include "ui/screenshots/Shots.h"

// The source read test dialog after a test of a tag of the sample program
// folder's data files: the day's samples of the influent flow charted with
// range limits, dead band, the pump's run state as filter tag and the average.
void TakeSourceTestShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots);
