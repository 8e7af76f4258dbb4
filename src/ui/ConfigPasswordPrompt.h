#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "foundation/ProcessWide.h"

// Asks for the configuration password before a protected save, on the
// window's thread: a password box owned by the main window.
class ConfigPasswordPrompt : public IConfigPasswordAsker {
public:
    explicit ConfigPasswordPrompt(QWidget* owner) : owner_(owner) {}
    bool AskForConfigPassword(const std::string& stored) override;

private:
    QPointer<QWidget> owner_;
};
