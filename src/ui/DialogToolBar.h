#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QToolBar;

// The toolbars of the program's windows: named "myToolBar", captions under
// the images, each button an action named by its key. The buttons take the
// focus by Tab (after the toolbar's place in the window, top first), and the
// window opens with the focus in its first box rather than on a button.
void PrepareDialogToolBar(QToolBar* bar);
// Adds a button; its tip is the caption when none is given.
QAction* AddToolButton(QToolBar* bar, const char* key, const QString& caption, const QString& tip,
                       std::function<void()> run);
// The button of a key, compared without regard to case; null when none.
QAction* FindToolAction(const QToolBar* bar, const QString& key);
// The keys of a button: Alt with the letter marked by '&' in `marked` (the
// caption as the button shows it; the action's text stays as it was) and
// `keys` besides.
void SetToolKeys(QAction* action, const QString& marked, const QList<QKeySequence>& keys = {});
// The button that Enter presses, as a dialog's default button: in a box that
// does not use Enter itself; on a focused button of the toolbar Enter presses
// that button.
void SetDefaultToolAction(QToolBar* bar, QAction* action);
// The buttons of the settings windows: "check" (Apply Settings), "save"
// (Save Settings) unless `withSave` is false, "help" and the close key given
// ("close" or "Close"); each calls `click` with its key. Keys: Alt+A applies,
// Alt+S and Ctrl+S save, Alt+H and F1 show the help, Alt+C and Escape close;
// Enter applies (saving into the file stays a step of its own).
void AddSettingsButtons(QToolBar* bar, const char* closeKey, const std::function<void(const QString& key)>& click,
                        bool withSave = true);
// The same buttons, each with its own command; `save` empty leaves "save" out.
struct SettingsCommands {
    std::function<void()> apply;
    std::function<void()> save;
    std::function<void()> help;
    std::function<void()> close;
};
void AddSettingsButtons(QToolBar* bar, const char* closeKey, SettingsCommands commands);
