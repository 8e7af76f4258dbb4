/*
 * Builds a modal prompt with a user name box and a masked password box over a button row, and
 * checks the pair on the database connection it was given before accepting. OkPressed is the only
 * way to accept: a refusal text from CommonUISuperUserLogin::Check is shown as a warning and the
 * dialog stays open, while an empty text clears cancelPressed_ and accepts.
 */
#include "ui/CommonUISuperUserLoginDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/ProcessWide.h"
#include "targetdb/CommonUISuperUserLogin.h"
#include "ui/IconManager.h"
#include "ui/PasswordButtonRow.h"
#include "ui/QtText.h"

CommonUISuperUserLoginDialog::CommonUISuperUserLoginDialog(ProcessWide& pw, DbConnection& con, QWidget* parent)
    : QDialog(parent), pw_(pw), con_(con), username_(new QLineEdit(this)), password_(new QLineEdit(this)) {
    // Enter in either box means OK.
    QHBoxLayout* buttons = NewPasswordButtonRow(this, QStringLiteral("12037"), [this] { OkPressed(); });
    setObjectName(QStringLiteral("CommonUISuperUserLogin"));
    setWindowTitle(tr("Must Provide Korvan Velm Super User Credentials"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    username_->setObjectName(QStringLiteral("username"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(tr("Korvan Velm User Name"), username_);
    form->addRow(tr("Korvan Velm Password"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

std::string CommonUISuperUserLoginDialog::UserName() const { return S(username_->text()); }

void CommonUISuperUserLoginDialog::OkPressed() {
    // Check returns an empty string when the credentials are accepted and the refusal text
    // otherwise.
    const std::string refused = CommonUISuperUserLogin::Check(con_, S(username_->text()), S(password_->text()));
    if (!refused.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox(refused, MsgBox::Exclamation);
        // Focus goes back to the password with its text selected, so the next try overwrites it
        // directly.
        password_->setFocus();
        password_->selectAll();
        return;
    }
    // This is the only place the flag is cleared, so Cancel, Escape or closing the window leave
    // CancelPressed true.
    cancelPressed_ = false;
    accept();
}
