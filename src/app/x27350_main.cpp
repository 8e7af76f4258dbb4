// The operator's program: the command line NTSERVICE runs the service mode
// headless; anything else is interactive mode.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
#include "ui/CommonUI.h"
#include "ui/ConfigPasswordPrompt.h"
#include "ui/HelpViewer.h"
#include "ui/ImportController.h"
#include "ui/QtMessageBoxPresenter.h"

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

// The main window: start-up with its boxes on screen, then the window until
// it is closed. SIGTERM and SIGINT end it as Exit does, an import first
// stopping between two slots.
int StartInteractive(int argc, char** argv, const std::string& commandLine) {
    Signals::BlockServiceSignals();
    Signals::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    auto pw = std::make_unique<ProcessWide>(SystemClock::instance(), SystemTimeZone::instance());
    pw->sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    pw->databaseImport = ImportAll;
    CommonUI window(*pw);
    QtMessageBoxPresenter presenter(&window, [&window] { return window.isVisible() ? &window : nullptr; },
                                    [&window](long topic) { ShowHelpTopic(&window, QString::number(topic)); });
    pw->gMsgBoxHandler.Presenter(&presenter);
    ConfigPasswordPrompt passwordPrompt(&window);
    pw->passwordAsker = &passwordPrompt;
    StartupContext ctx;
    ctx.programFolder = ResolveProgramFolder("");
    if (const std::string problem = FolderWriteProblem(ctx.programFolder); !problem.empty()) {
        QMessageBox::critical(nullptr, QtMessageBoxPresenter::DefaultTitle(),
                              QString::fromStdString("Cannot start: " + problem +
                                                     "\n\nThe program folder is set by X27350_HOME."));
        return 1;
    }
    ctx.exeName = ProgramIdentity::ExecutableName;
    ctx.commandLine = commandLine;
    if (!RunStartup(*pw, ctx)) return 1;
    window.Load();
    window.show();
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &window, [&window] {
        if (!Signals::TerminatePending()) return;
        Signals::WaitFor(0);
        window.StopAndClose();
    });
    signalPoll.start(250);
    const int status = app.exec();
    window.Controller()->Wait();
    pw->activitySink = nullptr;
    pw->gMsgBoxHandler.Presenter(nullptr);
    pw->passwordAsker = nullptr;
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = JoinCommandLine(argc, argv);
    if (commandLine == "--version") {
        std::cout << VersionLine() << "\n";
        return 0;
    }
    if (!IsServiceCommandLine(commandLine)) {
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
            std::cerr << "x27350: the main window needs a display, and there is none (DISPLAY and WAYLAND_DISPLAY "
                         "are not set).\n"
                         "Use x27350-cli for imports and settings from a terminal, or 'x27350 NTSERVICE' for the "
                         "service.\n";
            return 2;
        }
        return StartInteractive(argc, argv, commandLine);
    }
    // Signals are taken at safe points only: between two slot writes, or while waiting.
    Signals::BlockServiceSignals();
    Signals::IgnoreFileSizeSignal();
    auto pw = std::make_unique<ProcessWide>(SystemClock::instance(), SystemTimeZone::instance());
    pw->sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    pw->databaseImport = ImportAll;
    StartupContext ctx;
    ctx.programFolder = ResolveProgramFolder("");
    // Without a writable program folder there is no configuration and no
    // log: say so where the journal sees it rather than run blind.
    if (const std::string problem = FolderWriteProblem(ctx.programFolder); !problem.empty()) {
        std::cerr << "x27350: cannot start the service: " << problem << " (the program folder is set by X27350_HOME)\n";
        return 1;
    }
    pw->gLog.LevelZeroEcho(EchoToStandardError);
    ctx.exeName = ProgramIdentity::ExecutableName;
    ctx.commandLine = commandLine;
    if (!RunStartup(*pw, ctx)) {
        std::cerr << "x27350: the service did not start; see the lines above and the session log in "
                  << ctx.programFolder << "/log\n";
        return 1;
    }
    return StartNTService(*pw);
}
