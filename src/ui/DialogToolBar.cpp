#include "ui/DialogToolBar.h"

#include <QAction>
#include <QObject>
#include <QToolBar>

void PrepareDialogToolBar(QToolBar* bar) {
    bar->setObjectName(QStringLiteral("myToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

QAction* AddToolButton(QToolBar* bar, const char* key, const QString& caption, const QString& tip,
                       std::function<void()> run) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(key));
    a->setToolTip(tip.isEmpty() ? caption : tip);
    QObject::connect(a, &QAction::triggered, bar, [run = std::move(run)] { run(); });
    return a;
}

QAction* FindToolAction(const QToolBar* bar, const QString& key) {
    for (QAction* a : bar->actions()) {
        if (a->objectName().compare(key, Qt::CaseInsensitive) == 0) return a;
    }
    return nullptr;
}

void AddSettingsButtons(QToolBar* bar, const char* closeKey, const std::function<void(const QString& key)>& click,
                        bool withSave) {
    auto button = [&](const char* key, const QString& caption, const QString& tip) {
        AddToolButton(bar, key, caption, tip, [click, key] { click(QString::fromLatin1(key)); });
    };
    button("check", QObject::tr("Apply Settings"),
           QObject::tr("Applies settings (but does not save into configuration XML)"));
    if (withSave)
        button("save", QObject::tr("Save Settings"),
               QObject::tr("Applies Settings and Saves them into Configuration XML"));
    button("help", QObject::tr("Help"), QObject::tr("Displays Help Article"));
    button(closeKey, QObject::tr("Close"), QObject::tr("Closes this form"));
}

void AddSettingsButtons(QToolBar* bar, const char* closeKey, SettingsCommands commands) {
    const bool withSave = static_cast<bool>(commands.save);
    AddSettingsButtons(
        bar, closeKey,
        [commands = std::move(commands)](const QString& key) {
            if (key == QLatin1String("check")) {
                commands.apply();
            } else if (key == QLatin1String("save")) {
                commands.save();
            } else if (key == QLatin1String("help")) {
                commands.help();
            } else {
                commands.close();
            }
        },
        withSave);
}
