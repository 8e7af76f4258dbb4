#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "foundation/SettingKeys.h"

struct ProcessWide;
class QAction;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QToolBar;

// The settings of the automated import that the service runs
// ("OPTIONS\AUTOMATED_IMPORT\..."): the schedule, the default last run, the
// shift of the start date, the calculation request and the operation mode.
// Loads from the configuration when made (the main window makes one per
// opening); Apply stores into the configuration in memory, Save also writes
// the file, which the service reads again before each run.
class CommonConfigNTSvc : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "12044";
    // The picker's display format; the configuration stores "MM-dd-yyyy HH:mm:ss".
    static constexpr const char* PickerFormat = "MM/dd/yyyy HH:mm:ss";

    explicit CommonConfigNTSvc(ProcessWide& pw, QWidget* parent = nullptr);

    // Fills the controls in order; at the first failure the rest keep their
    // design values and "Failed to refresh UI from CONFIG" is shown (false).
    bool Load();
    // Stores every value; each number box then shows what was stored. False
    // when a number box holds text that cannot be used (after the one
    // message naming it; nothing is stored) or the apply failed.
    bool ApplySettings();
    // The toolbar's commands by key, compared in lower case; others do nothing.
    void ButtonClick(const QString& key);

    QRadioButton* optMinutely() const { return optMinutely_; }
    QLineEdit* MinutelyMinutes() const { return MinutelyMinutes_; }
    QRadioButton* optDaily() const { return optDaily_; }
    QLineEdit* dayTimeHour() const { return dayTimeHour_; }
    QLineEdit* dayTimeMinutes() const { return dayTimeMinutes_; }
    QRadioButton* optHourly() const { return optHourly_; }
    QLineEdit* HourTimeMinutes() const { return HourTimeMinutes_; }
    QDateTimeEdit* dtStart() const { return dtStart_; }
    QLineEdit* txtTimeShift() const { return txtTimeShift_; }
    QRadioButton* optCalcNone() const { return optCalcNone_; }
    QRadioButton* optCalcAll() const { return optCalcAll_; }
    QRadioButton* modeReal() const { return modeReal_; }
    QRadioButton* modeTest() const { return modeTest_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;

private:
    struct NumberField {
        QLineEdit* box;
        Key key;
        QString field;
    };
    std::vector<NumberField> NumberFields() const;

    ProcessWide& pw_;
    QToolBar* myToolBar_;
    QRadioButton* optMinutely_;
    QLineEdit* MinutelyMinutes_;
    QRadioButton* optDaily_;
    QLineEdit* dayTimeHour_;
    QLineEdit* dayTimeMinutes_;
    QRadioButton* optHourly_;
    QLineEdit* HourTimeMinutes_;
    QDateTimeEdit* dtStart_;
    QLineEdit* txtTimeShift_;
    QRadioButton* optCalcNone_;
    QRadioButton* optCalcAll_;
    QRadioButton* modeReal_;
    QRadioButton* modeTest_;
    bool boxRefused_ = false;
};
