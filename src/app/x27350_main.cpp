// The operator's program: the command line NTSERVICE runs the service mode
// headless; anything else is interactive mode.
#include <iostream>
#include <memory>
#include <string>

#include "app/ProgramFolder.h"
#include "platform/Clock.h"
#include "platform/Signals.h"
#include "service/CommonNTSERVICE.h"
#include "service/ServiceLoop.h"
#include "source/CustomSource.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "foundation/ProgramIdentity.h"

namespace {
int StartNTService(ProcessWide& pw) {
    CommonNTSERVICE service(pw);
    service.Load();
    service.RunNTService();
    return RunServiceLoop(service, pw.gLog);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!IsServiceCommandLine(commandLine)) {
        std::cerr << "x27350: interactive mode needs the main window, which this build does not include.\n"
                     "Run 'x27350 NTSERVICE' for the service, or use x27350-cli for imports and settings.\n";
        return 2;
    }
    // Signals are taken at safe points only: between two slot writes, or while waiting.
    Signals::BlockServiceSignals();
    Signals::IgnoreFileSizeSignal();
    auto pw = std::make_unique<ProcessWide>(SystemClock::instance(), SystemTimeZone::instance());
    pw->sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    pw->databaseImport = ImportAll;
    StartupContext ctx;
    ctx.programFolder = ResolveProgramFolder("");
    ctx.exeName = ProgramIdentity::ExecutableName;
    ctx.commandLine = commandLine;
    if (!RunStartup(*pw, ctx)) return 1;
    return StartNTService(*pw);
}
