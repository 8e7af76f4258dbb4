#include "ui/InteractiveProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "foundation/ProcessWide.h"
#include "ui/BackgroundTask.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Signals.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonUI.h"
#include "ui/HelpViewer.h"
#include "ui/ImportController.h"
#include "ui/QtMessageBoxPresenter.h"
#include "ui/WindowPlacement.h"

int StartInteractive(int& argc, char** argv, ProcessWide& pw, const StartupContext& ctx,
                     const std::string& folderProblem, std::string* reopenFolder) {
    QApplication app(argc, argv);
    if (!folderProblem.empty()) {
        QMessageBox::critical(nullptr, QtMessageBoxPresenter::DefaultTitle(),
                              QString::fromStdString("Cannot start: " + folderProblem +
                                                     "\n\nThe program folder is set by --home or X27350_HOME."));
        return 1;
    }
    return RunMainWindow(pw, ctx, reopenFolder);
}

int RunMainWindow(ProcessWide& pw, const StartupContext& ctx, std::string* reopenFolder) {
    // Windows open where the operator left them; every window, so it is
    // installed before the first one is shown.
    WindowPlacement placement(WindowPlacement::DefaultSettingsFile());
    qApp->installEventFilter(&placement);
    CommonUI window(pw);
    QtMessageBoxPresenter presenter(
        &window, [&window] { return window.isVisible() ? &window : nullptr; },
        [&window](long topic) { ShowHelpTopic(&window, QString::number(topic)); });
    pw.gMsgBoxHandler.Presenter(&presenter);
    ConfigPasswordDialogAsker passwordPrompt(pw, &window);
    pw.passwordAsker = &passwordPrompt;
    if (reopenFolder) {
        // The window offers another folder only when it is idle; it closes
        // as Exit closes it, and the caller starts the program on the folder.
        window.SetFolderSwitch([&window, reopenFolder](const std::string& folder) {
            if (window.close()) *reopenFolder = folder;
        });
    }
    int status = 1;
    if (RunStartup(pw, ctx)) {
        window.Load();
        window.show();
        QTimer signalPoll;
        QObject::connect(&signalPoll, &QTimer::timeout, &window, [&window, reopenFolder] {
            if (!Signals::TerminatePending()) return;
            Signals::WaitFor(0);
            // Told to end: the program ends, whatever folder was chosen.
            if (reopenFolder) reopenFolder->clear();
            window.StopAndClose();
        });
        signalPoll.start(250);
        status = QApplication::exec();
        window.Controller()->Wait();
        // A list or a test abandoned when its window closed may still be
        // under way; it uses the process-wide objects.
        WaitForBackgroundWork();
    }
    pw.activitySink = nullptr;
    pw.gMsgBoxHandler.Presenter(nullptr);
    pw.passwordAsker = nullptr;
    return status;
}
