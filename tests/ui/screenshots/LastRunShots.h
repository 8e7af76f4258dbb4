#pragma once

class QWidget;
class Shots;
struct ProcessWide;

// The "Last Run Dates" dialog: filled with a few facilities of a sample
// collector (answered by a stand-in database), and as the program folder's
// configuration leaves it (with no database reachable, an empty grid).
// Nothing is stored.
void TakeLastRunShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots);
