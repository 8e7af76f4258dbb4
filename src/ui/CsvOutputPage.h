#pragma once

#include "ui/SettingsPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Output CSV File" tab of the advanced settings: values written to a
// CSV file instead of Velm, where, and what happens to a file already there.
class CsvOutputPage : public SettingsPage {
    Q_OBJECT
public:
    CsvOutputPage(ProcessWide& pw, QWidget* parent);

    std::optional<std::string> Pending(std::string_view key) const override;
    bool Apply() override;
    // The "..." of the path: a folder chosen becomes the path, with its separator.
    void BrowseOutputFolder();

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    QCheckBox* chkOutputCSV_;
    QLineEdit* txtOutputCSVPath_;
    QPushButton* btnOutCSVBrowse_;
    QLineEdit* txtOutputCSVFilename_;
    QRadioButton* optOverwrite_;
    QRadioButton* optAppend_;
    QCheckBox* chkOutScadaStat_;
};
