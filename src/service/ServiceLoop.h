#pragma once

class CommonNTSERVICE;
class ZEPLoggerTXT;

// Runs the scheduler until SIGTERM or SIGINT: ticks its timer every period,
// switches the timer off on SIGUSR1 ("Stop"). Returns the exit status.
int RunServiceLoop(CommonNTSERVICE& service, ZEPLoggerTXT& log);
