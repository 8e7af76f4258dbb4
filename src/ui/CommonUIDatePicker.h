#pragma once

#include <QDialog>

#include "base/DateTime.h"

class IClock;
class ITimeZone;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QToolBar;
class QVBoxLayout;

// The date range of an interactive import: a start and an end, typed or set
// from the list of relative shortcuts ("YESTERDAY AND TODAY" when it opens).
// The caller reads WasCancelled and then Start and End (local time) after
// the modal run. Shortcuts are computed from the clock it is given, so that
// tests can fix "now".
class CommonUIDatePicker : public QDialog {
    Q_OBJECT
public:
    // The display format of both pickers.
    static constexpr const char* PickerFormat = "MM/dd/yyyy HH:mm:ss";
    // The shortcut selected when the dialog opens (the fourth entry).
    static constexpr int InitialSetting = 3;

    CommonUIDatePicker(const IClock& clock, const ITimeZone& zone, QWidget* parent = nullptr);

    // True unless "Import" ended the dialog (Cancel, Escape and the frame cancel).
    bool WasCancelled() const { return wasCancelled_; }
    // The pickers' values as they stand.
    DateTime Start() const;
    DateTime End() const;
    void SetRange(DateTime start, DateTime end);
    // Runs the shortcut shown in cboRelDateSetting, as choosing it does.
    void ApplyRelativeSetting();

    QComboBox* cboRelDateSetting() const { return cboRelDateSetting_; }
    QDateTimeEdit* dtStart() const { return dtStart_; }
    QDateTimeEdit* dtEnd() const { return dtEnd_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;

public slots:
    void reject() override;

protected:
    // "Now" for the shortcuts: local time here.
    virtual DateTime RelativeNow() const;
    virtual void ImportPressed();

    const IClock& clock_;
    const ITimeZone& zone_;
    // The frames under the toolbar, top to bottom.
    QVBoxLayout* body_;
    QGroupBox* startFrame_;
    QGroupBox* endFrame_;

private:
    void CheckRange();

    QToolBar* myToolBar_;
    QLabel* rangeProblem_ = nullptr;
    QComboBox* cboRelDateSetting_;
    QDateTimeEdit* dtStart_;
    QDateTimeEdit* dtEnd_;
    bool wasCancelled_ = true;
};
