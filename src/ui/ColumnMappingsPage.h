#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "foundation/SettingKeys.h"
#include "ui/SettingsPage.h"

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Column Mappings" tab of the source settings: the data format, and the
// columns of the date and time and (narrow format) of the tag and the value.
class ColumnMappingsPage : public SettingsPage {
    Q_OBJECT
public:
    // Shows the first data file for a column to be pointed at, opened at
    // `current`; the column taken, nothing when none was.
    using ColumnPicker = std::function<std::optional<long>(const QString& title, long current)>;

    ColumnMappingsPage(ProcessWide& pw, ColumnPicker picker, QWidget* parent);

    // The columns the format and date choices need, before anything is stored.
    bool Check() override;
    // The format, then the columns it needs, each shown as stored.
    bool Apply() override;

protected:
    void Fill(const ZEPConfiguration& c) override;
    void Filled() override;

private:
    // The option handlers: which boxes the choices enable.
    void DateColumnsChosen();
    void FormatChosen();
    // A column button: the picker opened at the number of `box`.
    void PickColumn(const QString& title, QLineEdit* box);
    std::vector<NumberBox> ColumnBoxes() const;

    ColumnPicker picker_;
    QRadioButton* optWide_ = nullptr;
    QRadioButton* optNarrow_ = nullptr;
    QRadioButton* optDateOneColumn_ = nullptr;
    QRadioButton* optDateTwoColumns_ = nullptr;
    QLineEdit* txtDate_Col_ = nullptr;
    QPushButton* btnDate_ = nullptr;
    QFrame* frmTime_ = nullptr;
    QLineEdit* txtTime_Col_ = nullptr;
    QPushButton* btnTime_ = nullptr;
    QGroupBox* frmNarrowMap_ = nullptr;
    QLineEdit* txtResult_Col_ = nullptr;
    QPushButton* btnResult_ = nullptr;
    QLineEdit* txtTag_Col_ = nullptr;
    QPushButton* btnTag_ = nullptr;
};
