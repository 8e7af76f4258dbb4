#include "ui/CommonAskForConfigPassword.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ConfigProtection.h"
#include "foundation/SettingRules.h"
#include "ui/GuiThread.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

QLineEdit* NewConfigPasswordField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 124; }"));
    field->setMaxLength(static_cast<int>(SettingRules::Find(ConfigProtection::kPasswordKey)->maxChars));
    return field;
}

CommonAskForConfigPassword::CommonAskForConfigPassword(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      label1_(new QLabel(
          tr("You must provide current password in order to save any changes to the current configuration."), this)),
      pOld_(NewConfigPasswordField("pOld", this)),
      btnOK_(new QPushButton(tr("OK"), this)),
      btnCancel_(new QPushButton(tr("Cancel"), this)),
      btnHelpMe_(new QPushButton(tr("Help"), this)) {
    setObjectName(QStringLiteral("CommonAskForConfigPassword"));
    setWindowTitle(tr("Configuration is password protected"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnHelpMe_->setObjectName(QStringLiteral("btnHelpMe"));
    // Enter in the box means OK.
    btnOK_->setDefault(true);
    btnCancel_->setAutoDefault(false);
    btnHelpMe_->setAutoDefault(false);
    connect(btnOK_, &QPushButton::clicked, this, &CommonAskForConfigPassword::OkPressed);
    connect(btnCancel_, &QPushButton::clicked, this, &CommonAskForConfigPassword::reject);
    connect(btnHelpMe_, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, QStringLiteral("12056")); });

    auto* frame = new QGroupBox(tr("Current Password"), this);
    (new QVBoxLayout(frame))->addWidget(pOld_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelpMe_);
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void CommonAskForConfigPassword::OkPressed() {
    if (!ConfigProtection::IsCurrentPassword(pw_.gConfiguration, pOld_->text().toStdString())) {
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

bool ConfigPasswordDialogAsker::AskForConfigPassword(const std::string& stored) {
    if (!window_) return false;
    return RunOnGuiThread(window_.data(), [this, &stored] {
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && window_ && window_->isVisible()) owner = window_.data();
        CommonAskForConfigPassword dialog(pw_, owner);
        dialog.exec();
        return !dialog.CancelPressed() && dialog.pOld()->text().toStdString() == stored;
    });
}
