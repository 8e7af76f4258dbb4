#pragma once

#include <QString>
#include <cstddef>
#include <functional>

#include "ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The data files as the page describes them, for the column picker: the
// import folder (with its separator), the mask, the delimiter and the header
// rows to set apart.
struct DataFilesChosen {
    std::string folder;
    std::string mask;
    std::string delimiter;
    std::size_t headerRows = 0;
};

// The "Source File Configuration" tab of the source settings: where the data
// files are, which files, how they are split, and what happens to old files.
// Test Connection looks at the import folder off the window's thread.
class SourceFilesPage : public SettingsPage {
    Q_OBJECT
public:
    static constexpr const char* BrowseTitle = "Select Folder for Generic SCADA CSV File to Import";

    // Asks for a folder, starting at `start`; empty when the operator cancels.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

    SourceFilesPage(ProcessWide& pw, QWidget* parent);

    // The import folder (not blank), the archive folder (not blank when
    // archiving) and the header rows (a number) before anything is stored.
    bool Check() override;
    // The import folder, the archive folder, the file choices, the header
    // rows and the old files' handling: archive, delete or keep them.
    bool Apply() override;

    // The rule of a day box, as leaving the box runs it; true when the text
    // was kept.
    bool CheckDaysBox(QLineEdit* box);
    // The "..." of a folder box: asks for a folder and puts it into `box`.
    void BrowseFolder(QLineEdit* box);
    // Checks the import folder off the window's thread; the answer comes as a
    // message or on the status line, and TestRunning is true until then.
    void TestConnection();
    bool TestRunning() const { return testRunning_; }
    void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    DataFilesChosen DataFiles() const;

signals:
    // A text for the dialog's status line.
    void status(const QString& text);
    // Another folder was chosen: what was read from the old one is stale.
    void folderChanged();

protected:
    void Fill(const ZEPConfiguration& c) override;
    void Filled() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OldFileOptionChosen();

    FolderChooser chooser_;
    bool testRunning_ = false;
    bool checkingDays_ = false;

    QLineEdit* txtSourceFolder_ = nullptr;
    QPushButton* btnFileBrowse_ = nullptr;
    QRadioButton* optArchiveSource_ = nullptr;
    QLineEdit* txtDaysToArchiveFiles_ = nullptr;
    QRadioButton* optRemoveSource_ = nullptr;
    QLineEdit* txtDaysToRemoveFiles_ = nullptr;
    QRadioButton* optKeepSource_ = nullptr;
    QLineEdit* txtArchiveFolder_ = nullptr;
    QPushButton* btnArchiveBrowse_ = nullptr;
    QComboBox* cmbFileExtension_ = nullptr;
    QComboBox* cmbDataDelimiter_ = nullptr;
    QCheckBox* chkSortArray_ = nullptr;
    QCheckBox* chkHeaderRowExists_ = nullptr;
    QLineEdit* txtNumberHeaderRows_ = nullptr;
    QRadioButton* optSearchAllFiles_ = nullptr;
    QRadioButton* optDisableAllFiles_ = nullptr;
    QPushButton* btnTestConnection_ = nullptr;
};
