#pragma once

#include "ui/SettingsPage.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;

// The "Performance" tab of the advanced settings: the throttle of the import
// run, a wait between source polls and the message handling around it.
class PerformancePage : public SettingsPage {
    Q_OBJECT
public:
    PerformancePage(ProcessWide& pw, QWidget* parent);

    bool Check() override;
    bool Apply() override;

protected:
    void Fill(const ZEPConfiguration& c) override;
    void Filled() override;

private:
    // The wait and the message options can be set only with the throttle on.
    void ThrottleChosen();

    QRadioButton* optThrottleEnabled_;
    QRadioButton* optThrottleDisabled_;
    QRadioButton* optMsgBeforeEnabled_;
    QRadioButton* optMsgBeforeDisabled_;
    QRadioButton* optMsgAfterEnabled_;
    QRadioButton* optMsgAfterDisabled_;
    QGroupBox* pollWaitFrame_;
    QLineEdit* txtPollWait_;
    QWidget* lblEvery_;
    QWidget* lblMilliseconds_;
    QGroupBox* msgBeforeFrame_;
    QGroupBox* msgAfterFrame_;
};
