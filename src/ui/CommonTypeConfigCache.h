#pragma once

#include <QDialog>

#include "foundation/SettingKeys.h"

struct ProcessWide;
class QAction;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolBar;

// The source cache settings: whether an import run may fill the source's
// cache for a facility's whole date range, and the limits that decide when
// it may. Changes the configuration in memory only (the advanced settings
// dialog that opens it saves the file). Apply Settings applies and closes
// the dialog, Close closes it without writing anything.
class CommonTypeConfigCache : public QDialog {
    Q_OBJECT
public:
    explicit CommonTypeConfigCache(ProcessWide& pw, QWidget* parent = nullptr);

    // Fills the controls from the configuration; false (after its box) when
    // a key could not be read.
    bool RefreshFromConfig();
    // Writes the settings, each set point rounded and held within its range
    // and shown as stored. False when a set point is refused (its message
    // names it; nothing is written) or the apply failed otherwise.
    bool ApplySettings();
    // What the toolbar button of `key` does ("check", "help", "close"; any case).
    void ToolbarAction(const QString& key);

    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;
    QRadioButton* enTrue() const { return enTrue_; }
    QRadioButton* enFalse() const { return enFalse_; }
    QCheckBox* chDatapoints() const { return chDatapoints_; }
    QLineEdit* setDatapoints() const { return setDatapoints_; }
    QCheckBox* chkDays() const { return chkDays_; }
    QLineEdit* setDays() const { return setDays_; }
    QCheckBox* chkBytes() const { return chkBytes_; }
    QLineEdit* setBytes() const { return setBytes_; }

private:
    ProcessWide& pw_;
    QToolBar* myToolBar_;
    QRadioButton* enTrue_;
    QRadioButton* enFalse_;
    QCheckBox* chDatapoints_;
    QLineEdit* setDatapoints_;
    QCheckBox* chkDays_;
    QLineEdit* setDays_;
    QCheckBox* chkBytes_;
    QLineEdit* setBytes_;
    bool boxRefused_ = false;
};
