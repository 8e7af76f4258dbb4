#pragma once

#include "ui/SettingsPage.h"

class QCheckBox;

// The "Protection" tab of the advanced settings: the login before an
// interactive import, the encryption of the configuration file, its password
// protection (switched only through the password dialogs) and the guard
// against overwriting Velm values.
class ProtectionPage : public SettingsPage {
    Q_OBJECT
public:
    ProtectionPage(ProcessWide& pw, QWidget* parent);

    // The misuse options; the overwrite guard waits for ApplyOverwriteGuard.
    bool Apply() override;
    // Stored last, once everything else of the apply has gone through.
    void ApplyOverwriteGuard();

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    void ApplyProtectionFlag();

    QCheckBox* o_require_interactive_;
    QCheckBox* o_protect_encrypt_;
    QCheckBox* o_protect_change_;
    QCheckBox* chkOverwriteVELM_;
};
