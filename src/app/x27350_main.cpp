// The operator's program: the command line NTSERVICE runs the service mode
// headless; anything else is interactive mode.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/ProgramFolder.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "platform/Signals.h"
#include "service/CommonNTSERVICE.h"
#include "service/ServiceLoop.h"
#include "source/CustomSource.h"
#include "ui/InteractiveProgram.h"

namespace {
int StartNTService(ProcessWide& pw) {
    CommonNTSERVICE service(pw);
    service.Load();
    service.RunNTService();
    return RunServiceLoop(service, pw.gLog);
}

// The service's level-0 lines on standard error, one per line, for the
// system journal (which stamps them itself); line breaks inside a message
// would split it into several journal entries.
void EchoToStandardError(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? ' ' : c;
    }
    std::cerr << line << '\n' << std::flush;
}
}  // namespace

namespace {
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = JoinCommandLine(argc, argv);
    if (commandLine == "--version") {
        std::cout << VersionLine() << "\n";
        return 0;
    }
    const bool interactive = !IsServiceCommandLine(commandLine);
    if (interactive && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::cerr << "x27350: the main window needs a display, and there is none (DISPLAY and WAYLAND_DISPLAY "
                     "are not set).\n"
                     "Use x27350-cli for imports and settings from a terminal, or 'x27350 NTSERVICE' for the "
                     "service.\n";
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
    const std::string problem = FolderWriteProblem(ctx.programFolder);
    if (interactive) return StartInteractive(argc, argv, *pw, ctx, problem);
    // Without a writable program folder there is no configuration and no
    // log: say so where the journal sees it rather than run blind.
    if (!problem.empty()) {
        std::cerr << "x27350: cannot start the service: " << problem << " (the program folder is set by X27350_HOME)\n";
        return 1;
    }
    pw->gLog.LevelZeroEcho(EchoToStandardError);
    // An import writes a log line per value: the log's own thread writes them.
    pw->gLog.WriteInBackground(true);
    if (!RunStartup(*pw, ctx)) {
        std::cerr << "x27350: the service did not start; see the lines above and the session log in "
                  << ctx.programFolder << "/log\n";
        return 1;
    }
    return StartNTService(*pw);
}
