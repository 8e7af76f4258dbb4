/*
 * Builds the Protection settings page: four check boxes filled from configuration flags. Apply
 * writes the encryption and interactive-login flags as YES/NO. It then sets the
 * password-protection flag through ApplyProtectionFlag, which may open a password dialog. The
 * overwrite guard is written only by ApplyOverwriteGuard, which the caller invokes on its own.
 */
#include "ui/ProtectionPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "base/TextForms.h"
#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonChangeConfigPassword.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
constexpr Key kInteractiveLogin = Key::PasswordProtectInteractiveImport;
constexpr Key kEncrypt = Key::EncryptProtectConfig;
// The password-protection flag has no constant here; it uses ConfigProtection::kFlagKey, so the
// page and ConfigProtection read the same setting.
constexpr Key kDontOverwrite = Key::DontOverwriteVelm;
}  // namespace

ProtectionPage::ProtectionPage(ProcessWide& pw, QWidget* parent) : SettingsPage(pw, "ProtectionPage", parent) {
    auto* misuse = new QGroupBox(tr("Protect Application Against Misuse"), this);
    o_require_interactive_ =
        NewCheck(tr("Require Korvan Velm Super User Login Credentials to Import Data in Interactive Mode"),
                 "o_require_interactive", misuse);
    o_protect_encrypt_ = NewCheck(tr("Encrypt Configuration File"), "o_protect_encrypt", misuse);
    o_protect_change_ = NewCheck(tr("Require Password to Change Configuration"), "o_protect_change", misuse);
    auto* misuseLayout = new QVBoxLayout(misuse);
    misuseLayout->addWidget(o_require_interactive_);
    misuseLayout->addWidget(o_protect_encrypt_);
    misuseLayout->addWidget(o_protect_change_);
    auto* overwrite = new QGroupBox(tr("Velm Overwrite Protection"), this);
    chkOverwriteVELM_ = NewCheck(tr("Don't Overwrite Velm Data"), "chkOverwriteVELM", overwrite);
    (new QVBoxLayout(overwrite))->addWidget(chkOverwriteVELM_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(misuse);
    layout->addWidget(overwrite);
    layout->addStretch(1);
}

void ProtectionPage::Fill(const ZEPConfiguration& c) {
    o_require_interactive_->setChecked(SettingsReader(c).Flag(kInteractiveLogin));
    o_protect_encrypt_->setChecked(SettingsReader(c).Flag(kEncrypt));
    o_protect_change_->setChecked(SettingsReader(c).Flag(ConfigProtection::kFlagKey));
    chkOverwriteVELM_->setChecked(SettingsReader(c).Flag(kDontOverwrite));
}

bool ProtectionPage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    // The encryption and login flags are written before any password dialog opens.
    config.setItem(kEncrypt, YesNo(o_protect_encrypt_->isChecked()));
    config.setItem(kInteractiveLogin, YesNo(o_require_interactive_->isChecked()));
    ApplyProtectionFlag();
    return true;
}

void ProtectionPage::ApplyOverwriteGuard() {
    Process().gConfiguration.setItem(kDontOverwrite, YesNo(chkOverwriteVELM_->isChecked()));
}

// Switching protection on takes the current password and a new one,
// switching it off the current one; a cancelled question leaves it as it was.
void ProtectionPage::ApplyProtectionFlag() {
    ProcessWide& pw = Process();
    ZEPConfiguration& config = pw.gConfiguration;
    // The current state comes from the configuration through IsOn, not from what Fill showed.
    const bool wasOn = ConfigProtection::IsOn(config);
    const bool ticked = o_protect_change_->isChecked();
    // When the tick differs from IsOn, a dialog must approve the change. When the tick matches
    // IsOn, the flag is simply written as YES or NO.
    if (ticked && !wasOn) {
        CommonChangeConfigPassword dialog(pw, window());
        // exec is modal and blocks until the dialog closes. The dialog is owned by the page's
        // top-level window.
        dialog.exec();
        // Only a dialog that was not cancelled switches the protection; after Cancel the
        // configuration keeps its previous state.
        if (!dialog.CancelPressed()) ConfigProtection::SwitchOn(config, dialog.NewPassword());
    } else if (!ticked && wasOn) {
        CommonAskForConfigPassword dialog(pw, window());
        dialog.exec();
        if (!dialog.CancelPressed()) ConfigProtection::SwitchOff(config);
    } else {
        config.setItem(ConfigProtection::kFlagKey, YesNo(ticked));
    }
}
