// Renders the interactive program's windows, filled from the bundled sample,
// into PNG files so that a reviewer can look at them:
//   screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <iostream>

#include "app/DemoHome.h"
#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "source/CustomSource.h"
#include "ui/CommonHelpAbout.h"
#include "ui/CommonUI.h"
#include "ui/HelpViewer.h"
#include "ui/ImportController.h"
#include "ui/screenshots/Shots.h"

namespace {
// Boxes are answered with their default button: nobody is there.
class Unattended : public IMessageBoxPresenter {
public:
    int Show(const std::string&, int style, const std::optional<std::string>&, const std::optional<std::string>&,
             const std::optional<long>&) override {
        // Every box gets the default answer for its style, so no dialog ever waits for a click.
        return MsgBox::DefaultAnswer(style);
    }
};
// File > Open Collector over a collectors' root of its own (the root and
// two collectors), as the screen shows it: the window with the menus open.
void TakeCollectorMenuShot(CommonUI& window, const QDir& out) {
    // The temporary folder is deleted when this function returns, after the image has been saved.
    QTemporaryDir root;
    // The root gets its own log folder, plus two subfolders that each have a log folder, so the
    // menu lists two collectors.
    QDir(root.path()).mkpath(QStringLiteral("log"));
    QDir(root.path()).mkpath(QStringLiteral("plant1/log"));
    QDir(root.path()).mkpath(QStringLiteral("plant2/log"));
    window.SetCollectorsRoot(root.path().toStdString());
    window.SetFolderSwitch([](const std::string&) {});
    window.activateWindow();
    QMenu* file = window.Menu(QStringLiteral("mnuFile"));
    QMenu* collectors = window.Menu(QStringLiteral("mnuFileCollectors"));
    const QRect title = window.menuBar()->actionGeometry(file->menuAction());
    // Pops the File menu just below its title on the menu bar.
    file->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
    // Five event passes let the popup show and lay itself out before the submenu is placed against
    // it.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    file->setActiveAction(collectors->menuAction());
    collectors->popup(file->mapToGlobal(file->actionGeometry(collectors->menuAction()).topRight()));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Popup menus are separate windows, so Shots::Take cannot be used; the shot is cut from the
    // screen over the union of the window frame and both menus.
    const QRect area = window.frameGeometry().united(collectors->geometry()).united(file->geometry());
    const QPixmap screen = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString name = out.filePath(QStringLiteral("main-window-collectors.png"));
    if (!screen.save(name)) std::cerr << "cannot write " << name.toStdString() << "\n";
    collectors->hide();
    file->hide();
    window.SetFolderSwitch(nullptr);
}
}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The usage check comes after QApplication, which may remove Qt's own options from argv; a
    // missing argument exits with code 2.
    if (argc < 2) {
        std::cerr << "usage: screenshots OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    Shots shots(out);

    DemoHome home;
    if (home.configured.exitCode != 0) {
        std::cerr << "cannot lay out the sample program folder: " << home.configured.err << "\n";
        return 1;
    }
    // Fixes the date range and hides the ask-for-dates prompt, so the wizard runs with no one
    // there.
    home.Config({"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI=TRUE",
                 "OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE=03-04-2024 00:00:00",
                 "OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE=03-07-2024 00:00:00"});
    ProcessWide pw(SystemClock::instance());
    pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    Unattended boxes;
    // Any message box raised during startup, the wizard or the dialogs is answered by Unattended.
    pw.gMsgBoxHandler.Presenter(&boxes);
    StartupContext ctx;
    ctx.programFolder = home.dir.path();
    ctx.exeName = "x27350";
    if (!RunStartup(pw, ctx)) return 1;

    CommonUI window(pw);
    window.Load();
    window.resize(1000, 620);
    window.show();
    // The spy exists before the trigger, so a quick finish is not missed; the shot is taken after
    // at most 120 seconds either way.
    QSignalSpy done(&window, &CommonUI::commandFinished);
    window.Action("wizard")->trigger();
    done.wait(120000);
    QApplication::processEvents();
    shots.Take(&window, "main-window");
    TakeCollectorMenuShot(window, out);

    CommonHelpAbout about(&window);
    about.show();
    shots.Take(&about, "about");
    about.hide();

    ShowHelpTopic(&window, "12036");
    // No help shot is taken if no help viewer is current.
    if (HelpViewer* help = CurrentHelpViewer()) shots.Take(help, "help-contents");
    if (HelpViewer* help = CurrentHelpViewer()) help->close();

    TakeDialogShots(pw, window, shots);
    std::cout << "Screenshots in " << out.absolutePath().toStdString() << "\n";
    // Waits for the controller's pending work before clearing the activity sink and returning.
    window.Controller()->Wait();
    pw.activitySink = nullptr;
    return 0;
}
