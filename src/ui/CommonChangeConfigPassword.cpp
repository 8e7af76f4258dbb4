/*
 * Builds the dialog that sets a new configuration password. Three masked boxes, for the current
 * password and the new one typed twice, each sit in a captioned frame. OK checks the current
 * password against the configuration, then lets ConfigProtection judge the two new entries. At the
 * first failure it shows a message, focuses the box to retype and stays open. Every other way out
 * sets CancelPressed, and the caller reads NewPassword only after an OK.
 */
#include "ui/CommonChangeConfigPassword.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/IconManager.h"
#include "ui/PasswordButtonRow.h"
#include "ui/QtText.h"

namespace {
// The group box gets its own layout holding `inside`, so each password box carries its caption.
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
      pnew2_(NewConfigPasswordField("pnew2", this)) {
    QHBoxLayout* buttons = NewPasswordButtonRow(this, QStringLiteral("12055"), [this] { OkPressed(); });
    setObjectName(QStringLiteral("CommonChangeConfigPassword"));
    setWindowTitle(tr("Change Configuration Protection Password"));
    IconManager::InitForm(this, QStringLiteral("LOCK"));
    label1_->setObjectName(QStringLiteral("Label1"));

    auto* newFrame = new QGroupBox(tr("New Password"), this);
    auto* newLayout = new QVBoxLayout(newFrame);
    newLayout->addWidget(Frame(tr("Password"), pNew1_, newFrame));
    newLayout->addWidget(Frame(tr("Confirm Password"), pnew2_, newFrame));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(Frame(tr("Current Password"), pOld_, this));
    layout->addWidget(newFrame);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

std::string CommonChangeConfigPassword::NewPassword() const { return S(pNew1_->text()); }

void CommonChangeConfigPassword::OkPressed() {
    // Both refusals share this title, whichever check fails.
    const std::string title = "Unable to change password";
    if (!ConfigProtection::IsCurrentPassword(pw_.gConfiguration, S(pOld_->text()))) {
        pw_.gMsgBoxHandler.ZepMsgBox(ConfigProtection::kInvalidPassword, MsgBox::Exclamation, title);
        pOld_->setFocus();
        return;
    }
    // NewPasswordRefusal returns the message to show, or nothing when the two entries are
    // accepted; on a refusal focus goes to the first new box.
    if (const auto refused = ConfigProtection::NewPasswordRefusal(NewPassword(), S(pnew2_->text()))) {
        pw_.gMsgBoxHandler.ZepMsgBox(*refused, MsgBox::Exclamation, title);
        pNew1_->setFocus();
        return;
    }
    // Reset here as well, so a dialog reopened after a Cancel reports the OK correctly.
    cancelPressed_ = false;
    accept();
}

// Every way out but OK counts as Cancel: a closed dialog sets no password.
void CommonChangeConfigPassword::reject() {
    cancelPressed_ = true;
    QDialog::reject();
}
