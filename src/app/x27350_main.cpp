// The operator's program: the command line NTSERVICE runs the service mode
// headless; anything else is interactive mode.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/ProgramFolder.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "platform/MemoryTuning.h"
#include "platform/ProcessReplace.h"
#include "platform/ServiceNotifier.h"
#include "platform/Signals.h"
#include "service/CommonNTSERVICE.h"
#include "service/ServiceHeartbeat.h"
#include "service/ServiceLoop.h"
#include "ui/InteractiveProgram.h"

namespace {
int StartNTService(ProcessWide& pw) {
    // systemd's notification socket when it started the service (Type=notify).
    SystemdNotifier notifier;
    ServiceHeartbeat heartbeat(notifier);
    CommonNTSERVICE service(pw);
    service.Load();
    return RunServiceLoop(service, pw.gLog, heartbeat);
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
// What `x27350 --help` prints; the manual page x27350(1) is made from it at
// build time, so the two cannot say different things. The entries keep the
// batch front end's layout (descriptions from column 31).
constexpr const char* kHelp =
    "The window and the service of the SCADA CSV collector\n"
    "Usage: x27350 [--home FOLDER] [NTSERVICE | --help | --version]\n"
    "\n"
    "Without arguments the main window opens: imports with a date range, the settings windows, the\n"
    "service's status and session logs, the stored last runs, the source read test and the help pages.\n"
    "It needs a display. Imports and settings from a terminal or a script: x27350-cli.\n"
    "\n"
    "Commands:\n"
    "  NTSERVICE                   Run the scheduled imports headless, as the service x27350.service does;\n"
    "                              the session log's level-0 lines also go to standard error (the journal)\n"
    "\n"
    "Options:\n"
    "  --home FOLDER               Program folder (configuration x27350.xml, log folder); overrides\n"
    "                              X27350_HOME. Its parent folder must exist\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --version                   Print the version and build, and exit\n"
    "\n"
    "Environment:\n"
    "  X27350_HOME                 Program folder (configuration x27350.xml, log folder). Without it: the\n"
    "                              executable's folder when writable and not a system folder (/usr/bin),\n"
    "                              else the service's /var/lib/x27350 when this user may write it (group\n"
    "                              x27350), else ~/.local/share/x27350 ($XDG_DATA_HOME/x27350)\n"
    "  DISPLAY, WAYLAND_DISPLAY    The display of the main window\n"
    "  NOTIFY_SOCKET, WATCHDOG_USEC  Set by systemd for the service (Type=notify, WatchdogSec=): where it\n"
    "                              tells its readiness, its status line and that it is alive\n"
    "\n"
    "Exit status:\n"
    "  0    ended normally: the window closed, or the service stopped by SIGTERM or SIGINT\n"
    "  1    could not start: the program folder is not writable, or the start-up failed (the reason\n"
    "       is on standard error or in a message box)\n"
    "  2    no display for the main window, or a mistake on the command line (an unknown option or\n"
    "       command, a --home that cannot be the program folder)\n";

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

int main(int argc, char** argv) {
    ReturnLargeBlocksToSystem();
    const WindowCommandLine line = ParseWindowCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::cerr << "x27350: " << line.error << "\nUsage: x27350 [--home FOLDER] [NTSERVICE | --help | --version]\n";
        return 2;
    }
    if (line.command == "--version") {
        std::cout << VersionLine() << "\n";
        return 0;
    }
    if (line.command == "--help" || line.command == "-h") {
        std::cout << kHelp;
        return 0;
    }
    // The session log's COMMAND= line names the command; the program folder has its own line.
    const std::string commandLine = line.command;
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
    StartupContext ctx;
    const ProgramFolderChoice folder = ResolveProgramFolderChoice(line.home);
    ctx.programFolder = folder.folder;
    ctx.folderNote = folder.note;
    ctx.exeName = ProgramIdentity::ExecutableName;
    ctx.commandLine = commandLine;
    const std::string problem = FolderWriteProblem(ctx.programFolder);
    // The window takes no arguments of its own: the toolkit sees the program's name only.
    int windowArgc = 1;
    if (interactive) {
        std::string reopen;
        const int status = StartInteractive(windowArgc, argv, *pw, ctx, problem, &reopen);
        if (reopen.empty()) return status;
        // The user opened another program folder: the program starts anew
        // there, with nothing of this folder's configuration, log or lock.
        pw.reset();
        const std::string why = ReplaceProcess("/proc/self/exe", {argv[0], "--home", reopen});
        std::cerr << "x27350: cannot start again on the program folder " << reopen << ": " << why << "\n";
        return 1;
    }
    // Without a writable program folder there is no configuration and no
    // log: say so where the journal sees it rather than run blind.
    if (!problem.empty()) {
        std::cerr << "x27350: cannot start the service: " << problem
                  << " (the program folder is set by --home or X27350_HOME)\n";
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
