#pragma once

#include "ui/SettingsPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The "Input CSV File" tab of the advanced settings: the variables read from
// a CSV list instead of Velm, and which file.
class CsvInputPage : public SettingsPage {
    Q_OBJECT
public:
    CsvInputPage(ProcessWide& pw, QWidget* parent);

    std::optional<std::string> Pending(std::string_view key) const override;
    bool Apply() override;
    // The "..." of the path: the file chosen gives the folder and the name.
    void BrowseInputFile();

protected:
    void Fill(const ZEPConfiguration& c) override;

private:
    QCheckBox* chkInputCSV_;
    QLineEdit* txtInputCSVPath_;
    QPushButton* btnInCSVBrowse_;
    QLineEdit* txtInputCSVFilename_;
};
