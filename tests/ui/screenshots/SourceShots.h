#pragma once

class QWidget;
class Shots;
struct ProcessWide;

// The source settings (both tabs), the column picker over the first data
// file of the configured source folder, and the schedule settings.
void TakeSourceShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots);
