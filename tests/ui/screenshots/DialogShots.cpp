#include "ui/screenshots/Shots.h"
#include "ui/CommonUI.h"

void TakeDialogShots(ProcessWide&, CommonUI&, Shots&) {}
