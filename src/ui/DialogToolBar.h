#pragma once

#include <QString>
#include <functional>

class QAction;
class QToolBar;

// The toolbars of the program's windows: named "myToolBar", captions under
// the images, each button an action named by its key.
void PrepareDialogToolBar(QToolBar* bar);
// Adds a button; its tip is the caption when none is given.
QAction* AddToolButton(QToolBar* bar, const char* key, const QString& caption, const QString& tip,
                       std::function<void()> run);
// The button of a key, compared without regard to case; null when none.
QAction* FindToolAction(const QToolBar* bar, const QString& key);
// The buttons of the settings windows: "check" (Apply Settings), "save"
// (Save Settings) unless `withSave` is false, "help" and the close key given
// ("close" or "Close"); each calls `click` with its key.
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
