#include "ui/InteractiveProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Signals.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonUI.h"
#include "ui/HelpViewer.h"
#include "ui/ImportController.h"
#include "ui/QtMessageBoxPresenter.h"

int StartInteractive(int& argc, char** argv, ProcessWide& pw, const StartupContext& ctx,
                     const std::string& folderProblem) {
    QApplication app(argc, argv);
    if (!folderProblem.empty()) {
        QMessageBox::critical(
            nullptr, QtMessageBoxPresenter::DefaultTitle(),
            QString::fromStdString("Cannot start: " + folderProblem + "\n\nThe program folder is set by X27350_HOME."));
        return 1;
    }
    CommonUI window(pw);
    QtMessageBoxPresenter presenter(
        &window, [&window] { return window.isVisible() ? &window : nullptr; },
        [&window](long topic) { ShowHelpTopic(&window, QString::number(topic)); });
    pw.gMsgBoxHandler.Presenter(&presenter);
    ConfigPasswordDialogAsker passwordPrompt(pw, &window);
    pw.passwordAsker = &passwordPrompt;
    int status = 1;
    if (RunStartup(pw, ctx)) {
        window.Load();
        window.show();
        QTimer signalPoll;
        QObject::connect(&signalPoll, &QTimer::timeout, &window, [&window] {
            if (!Signals::TerminatePending()) return;
            Signals::WaitFor(0);
            window.StopAndClose();
        });
        signalPoll.start(250);
        status = app.exec();
        window.Controller()->Wait();
    }
    pw.activitySink = nullptr;
    pw.gMsgBoxHandler.Presenter(nullptr);
    pw.passwordAsker = nullptr;
    return status;
}
