/*
 * Asks for the configuration password on the GUI thread, and asks again until the text typed
 * matches the stored value or the user cancels.
 */
#include "ui/ConfigPasswordPrompt.h"

#include <QInputDialog>
#include <QMessageBox>

#include "ui/GuiThread.h"

bool ConfigPasswordPrompt::AskForConfigPassword(const std::string& stored) {
    // When the owner window is gone, the QPointer is null and the save is refused without asking.
    if (!owner_) return false;
    return RunOnGuiThread(owner_.data(), [this, &stored] {
        for (;;) {
            bool ok = false;
            const QString typed =
                QInputDialog::getText(owner_, QObject::tr("Configuration Password"),
                                      QObject::tr("The configuration is protected. Enter the configuration password "
                                                  "to save it:"),
                                      QLineEdit::Password, QString(), &ok);
            // Cancelling the input box refuses the save.
            if (!ok) return false;
            // An exact string match is required; a wrong entry is warned about and the loop asks
            // again.
            if (typed.toStdString() == stored) return true;
            QMessageBox::warning(owner_, QObject::tr("Configuration Password"),
                                 QObject::tr("The password is not correct."));
        }
    });
}
