#pragma once

class QWidget;
class Shots;
struct ProcessWide;

// The advanced settings dialog (each of its tabs), the source cache dialog
// and the two configuration password dialogs, filled from the program
// folder's configuration. Nothing is applied and nothing reaches the network.
void TakeAdvancedShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots);
