/*
 * Builds the dialog that asks for the current configuration password, its masked password box, and
 * the asker that shows it on the window's thread during a save. OK compares the typed text with
 * the configuration through ConfigProtection and keeps the dialog open on a mismatch; every other
 * way out marks it as cancelled. The asker then requires both an OK and typed text equal to the
 * value it was handed.
 */
#include "ui/CommonAskForConfigPassword.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/ConfigProtection.h"
#include "foundation/SettingRules.h"
#include "ui/GuiThread.h"
#include "ui/IconManager.h"
#include "ui/PasswordButtonRow.h"
#include "ui/QtText.h"

QLineEdit* NewConfigPasswordField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 124; }"));
    // The setting rules must hold an entry for the password key: its maxChars caps what the box
    // takes.
    field->setMaxLength(static_cast<int>(SettingRules::Find(ConfigProtection::kPasswordKey)->maxChars));
    return field;
}

CommonAskForConfigPassword::CommonAskForConfigPassword(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      label1_(new QLabel(
          tr("You must provide current password in order to save any changes to the current configuration."), this)),
      pOld_(NewConfigPasswordField("pOld", this)) {
    // The row's OK button goes through OkPressed, which alone calls accept.
    QHBoxLayout* buttons = NewPasswordButtonRow(this, QStringLiteral("12056"), [this] { OkPressed(); });
    setObjectName(QStringLiteral("CommonAskForConfigPassword"));
    setWindowTitle(tr("Configuration is password protected"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);

    auto* frame = new QGroupBox(tr("Current Password"), this);
    (new QVBoxLayout(frame))->addWidget(pOld_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

std::string CommonAskForConfigPassword::TypedPassword() const { return S(pOld_->text()); }

void CommonAskForConfigPassword::OkPressed() {
    // On a mismatch the message is shown and focus returns to the box, so the dialog stays open
    // for another try.
    if (!ConfigProtection::IsCurrentPassword(pw_.gConfiguration, TypedPassword())) {
        pw_.gMsgBoxHandler.ZepMsgBox(ConfigProtection::kInvalidPassword, MsgBox::Exclamation,
                                     std::string("Invalid Password"));
        pOld_->setFocus();
        return;
    }
    cancelPressed_ = false;
    accept();
}

// Every way out but OK counts as Cancel, so that a closed dialog is never
// taken for a correct password.
void CommonAskForConfigPassword::reject() {
    cancelPressed_ = true;
    QDialog::reject();
}

// Without a live window the answer is false, which stops the save.
bool ConfigPasswordDialogAsker::AskForConfigPassword(const std::string& stored) {
    if (!window_) return false;
    return RunOnGuiThread(window_.data(), [this, &stored] {
        // The active modal dialog is preferred as owner, so the question stacks above it; with no
        // such dialog and a hidden window, the dialog has no owner.
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && window_ && window_->isVisible()) owner = window_.data();
        CommonAskForConfigPassword dialog(pw_, owner);
        dialog.exec();
        // A Cancel gives false even when the typed text matches `stored`.
        return !dialog.CancelPressed() && dialog.TypedPassword() == stored;
    });
}
