#include "ui/CommonUISuperUserLoginDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ProcessWide.h"
#include "targetdb/CommonUISuperUserLogin.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

CommonUISuperUserLoginDialog::CommonUISuperUserLoginDialog(ProcessWide& pw, DbConnection& con, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      con_(con),
      username_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      btnOK_(new QPushButton(tr("OK"), this)),
      btnCancel_(new QPushButton(tr("Cancel"), this)),
      btnHelpMe_(new QPushButton(tr("Help"), this)) {
    setObjectName(QStringLiteral("CommonUISuperUserLogin"));
    setWindowTitle(tr("Must Provide Korvan Velm Super User Credentials"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    username_->setObjectName(QStringLiteral("username"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnHelpMe_->setObjectName(QStringLiteral("btnHelpMe"));
    // Enter in either box means OK; only OK may be the default button.
    btnOK_->setDefault(true);
    btnCancel_->setAutoDefault(false);
    btnHelpMe_->setAutoDefault(false);
    connect(btnOK_, &QPushButton::clicked, this, &CommonUISuperUserLoginDialog::OkPressed);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelpMe_, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, QStringLiteral("12037")); });

    auto* form = new QFormLayout;
    form->addRow(tr("Korvan Velm User Name"), username_);
    form->addRow(tr("Korvan Velm Password"), password_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelpMe_);
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

std::string CommonUISuperUserLoginDialog::UserName() const { return username_->text().toStdString(); }

void CommonUISuperUserLoginDialog::OkPressed() {
    const std::string refused =
        CommonUISuperUserLogin::Check(con_, username_->text().toStdString(), password_->text().toStdString());
    if (!refused.empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox(refused, MsgBox::Exclamation);
        password_->setFocus();
        password_->selectAll();
        return;
    }
    cancelPressed_ = false;
    accept();
}
