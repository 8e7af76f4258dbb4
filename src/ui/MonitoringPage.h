#pragma once

#include "ui/SettingsPage.h"

class QComboBox;
class QLineEdit;

// The "Monitoring" tab of the advanced settings: the session log's verbosity
// and retention, and what the service views watch and how often.
class MonitoringPage : public SettingsPage {
    Q_OBJECT
public:
    MonitoringPage(ProcessWide& pw, QWidget* parent);

    bool Check() override;
    bool Apply() override;

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    std::vector<NumberBox> NumberBoxes() const;

    QComboBox* o_log_level_;
    QLineEdit* o_log_keepdays_;
    QLineEdit* o_ntservice_name_;
    QLineEdit* o_display_status_;
    QLineEdit* o_display_log_;
    QLineEdit* o_display_bytes_;
};
