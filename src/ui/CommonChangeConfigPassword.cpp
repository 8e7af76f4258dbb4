#include "ui/CommonChangeConfigPassword.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

namespace {
QGroupBox* Frame(const QString& caption, QWidget* inside, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    (new QVBoxLayout(frame))->addWidget(inside);
    return frame;
}
}  // namespace

CommonChangeConfigPassword::CommonChangeConfigPassword(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      label1_(new QLabel(tr("NOTE: Default current password is '60482'"), this)),
      pOld_(NewConfigPasswordField("pOld", this)),
      pNew1_(NewConfigPasswordField("pNew1", this)),
      pnew2_(NewConfigPasswordField("pnew2", this)),
      btnOK_(new QPushButton(tr("OK"), this)),
      btnCancel_(new QPushButton(tr("Cancel"), this)),
      btnHelpMe_(new QPushButton(tr("Help"), this)) {
    setObjectName(QStringLiteral("CommonChangeConfigPassword"));
    setWindowTitle(tr("Change Configuration Protection Password"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    label1_->setObjectName(QStringLiteral("Label1"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnHelpMe_->setObjectName(QStringLiteral("btnHelpMe"));
    btnOK_->setDefault(true);
    btnCancel_->setAutoDefault(false);
    btnHelpMe_->setAutoDefault(false);
    connect(btnOK_, &QPushButton::clicked, this, &CommonChangeConfigPassword::OkPressed);
    connect(btnCancel_, &QPushButton::clicked, this, &CommonChangeConfigPassword::reject);
    connect(btnHelpMe_, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, QStringLiteral("12055")); });

    auto* newFrame = new QGroupBox(tr("New Password"), this);
    auto* newLayout = new QVBoxLayout(newFrame);
    newLayout->addWidget(Frame(tr("Password"), pNew1_, newFrame));
    newLayout->addWidget(Frame(tr("Confirm Password"), pnew2_, newFrame));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelpMe_);
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(Frame(tr("Current Password"), pOld_, this));
    layout->addWidget(newFrame);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

std::string CommonChangeConfigPassword::NewPassword() const { return pNew1_->text().toStdString(); }

void CommonChangeConfigPassword::OkPressed() {
    const std::string title = "Unable to change password";
    if (!ConfigProtection::IsCurrentPassword(pw_.gConfiguration, pOld_->text().toStdString())) {
        pw_.gMsgBoxHandler.ZepMsgBox(ConfigProtection::kInvalidPassword, MsgBox::Exclamation, title);
        pOld_->setFocus();
        return;
    }
    if (const auto refused = ConfigProtection::NewPasswordRefusal(NewPassword(), pnew2_->text().toStdString())) {
        pw_.gMsgBoxHandler.ZepMsgBox(*refused, MsgBox::Exclamation, title);
        pNew1_->setFocus();
        return;
    }
    cancelPressed_ = false;
    accept();
}

// Every way out but OK counts as Cancel: a closed dialog sets no password.
void CommonChangeConfigPassword::reject() {
    cancelPressed_ = true;
    QDialog::reject();
}
