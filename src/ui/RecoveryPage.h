#pragma once

#include "ui/SettingsPage.h"

class QLineEdit;

// The "Recovery" tab of the advanced settings: how often and how far apart a
// broken source or Velm connection is tried again.
class RecoveryPage : public SettingsPage {
    Q_OBJECT
public:
    RecoveryPage(ProcessWide& pw, QWidget* parent);

    bool Check() override;
    bool Apply() override;

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    std::vector<NumberBox> NumberBoxes() const;

    QLineEdit* o_source_reconnect_total_;
    QLineEdit* o_source_reconnect_second_;
    QLineEdit* o_velm_reconnect_total_;
    QLineEdit* o_velm_reconnect_second_;
};
