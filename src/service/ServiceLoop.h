#pragma once

class CommonNTSERVICE;
class ServiceHeartbeat;
class ZEPLoggerTXT;

// Runs the scheduler until SIGTERM or SIGINT: tells the service manager it is
// ready, runs the first check at once, then ticks the timer every period and
// switches it off on SIGUSR1 ("Stop"). While it waits it keeps the watchdog
// fed; it says it is stopping when a signal ends it. Returns the exit status.
int RunServiceLoop(CommonNTSERVICE& service, ZEPLoggerTXT& log, ServiceHeartbeat& heartbeat);
