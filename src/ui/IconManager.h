#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;
class QToolBar;
class QWidget;

// The images of toolbars, buttons and windows, addressed by the names of the
// program's icon catalogue (compared in upper case). Each name maps to an
// icon of the desktop's theme, with one of Qt's standard icons where the
// theme has none. Unknown names give no image.
class IconManager {
public:
    // The icon of a catalogue name; a null icon for an unknown name.
    static QIcon Icon(const QString& name);
    // True when the catalogue holds the name.
    static bool Knows(const QString& name);

    // Gives every action of the toolbar the image named by its key (the
    // action's object name).
    static void initToolbar(QToolBar* toolbar);
    static void initButton(QAbstractButton* button, const QString& name);
    static void InitForm(QWidget* window, const QString& name);
};
