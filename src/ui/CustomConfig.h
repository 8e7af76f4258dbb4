#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>

struct ProcessWide;
class frmSelectColumn;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;

// The settings of the SCADA CSV source ("X27350\..."): where the data files
// are, which files, how they are split, the date/time and (narrow format)
// tag and value columns, and what happens to old files. Loads from the
// configuration when made; Apply stores into the configuration in memory,
// Save also writes the file. A change of the source settings reaches the
// next import: the data source kept between imports is dropped, so that the
// next import makes a new one from the settings applied.
class CustomConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "12379";
    static constexpr const char* BrowseTitle = "Select Folder for Generic SCADA CSV File to Import";

    // Asks for a folder, starting at `start`; empty when the operator cancels.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

    explicit CustomConfig(ProcessWide& pw, QWidget* parent = nullptr);
    ~CustomConfig() override;

    // Fills the controls from the configuration; false (after its message)
    // when that failed.
    bool RefreshFromConfig();
    // Checks and stores the values in order; false at the first failed check
    // (its message shown, focus on its box), the values stored before it
    // staying stored.
    bool ApplySettings();
    // The toolbar's commands by key: "check", "save", "help", "close".
    void ButtonClick(const QString& key);
    // Checks the import folder off the window's thread; the answer comes as a
    // message or on the status line, and TestRunning is true until then.
    void TestConnection();
    bool TestRunning() const { return testRunning_; }
    // The "..." of a folder box: asks for a folder and puts it into `box`.
    void BrowseFolder(QLineEdit* box);
    // Shows the first data file of the import folder in the column picker
    // and puts the column taken into `box`. Column -1 loads the picker
    // without showing it (on leaving the first tab).
    void OpenColumnPicker(const QString& title, long currentColumn, QLineEdit* box);
    // A column button: the picker opened at the number of `box`.
    void PickColumn(const QString& title, QLineEdit* box);
    // The rule of a day box, as leaving the box runs it; true when the text
    // was kept.
    bool CheckDaysBox(QLineEdit* box);

    void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    frmSelectColumn* ColumnPicker() const { return picker_; }

    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* txtSourceFolder() const { return txtSourceFolder_; }
    QPushButton* btnFileBrowse() const { return btnFileBrowse_; }
    QRadioButton* optArchiveSource() const { return optArchiveSource_; }
    QLineEdit* txtDaysToArchiveFiles() const { return txtDaysToArchiveFiles_; }
    QRadioButton* optRemoveSource() const { return optRemoveSource_; }
    QLineEdit* txtDaysToRemoveFiles() const { return txtDaysToRemoveFiles_; }
    QLineEdit* txtArchiveFolder() const { return txtArchiveFolder_; }
    QPushButton* btnArchiveBrowse() const { return btnArchiveBrowse_; }
    QComboBox* cmbFileExtension() const { return cmbFileExtension_; }
    QRadioButton* optSearchAllFiles() const { return optSearchAllFiles_; }
    QRadioButton* optDisableAllFiles() const { return optDisableAllFiles_; }
    QComboBox* cmbDataDelimiter() const { return cmbDataDelimiter_; }
    QCheckBox* chkSortArray() const { return chkSortArray_; }
    QCheckBox* chkHeaderRowExists() const { return chkHeaderRowExists_; }
    QLineEdit* txtNumberHeaderRows() const { return txtNumberHeaderRows_; }
    QRadioButton* optWide() const { return optWide_; }
    QRadioButton* optNarrow() const { return optNarrow_; }
    QRadioButton* optDateOneColumn() const { return optDateOneColumn_; }
    QRadioButton* optDateTwoColumns() const { return optDateTwoColumns_; }
    QLineEdit* txtDate_Col() const { return txtDate_Col_; }
    QPushButton* btnDate() const { return btnDate_; }
    QFrame* frmTime() const { return frmTime_; }
    QLineEdit* txtTime_Col() const { return txtTime_Col_; }
    QPushButton* btnTime() const { return btnTime_; }
    QGroupBox* frmNarrowMap() const { return frmNarrowMap_; }
    QLineEdit* txtResult_Col() const { return txtResult_Col_; }
    QPushButton* btnResult() const { return btnResult_; }
    QLineEdit* txtTag_Col() const { return txtTag_Col_; }
    QPushButton* btnTag() const { return btnTag_; }
    QPushButton* btnTestConnection() const { return btnTestConnection_; }
    QLabel* lblstatus2() const { return lblstatus2_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    QWidget* BuildFileTab();
    QWidget* BuildColumnTab();
    // The option handlers: which boxes the choices enable.
    void OldFileOptionChosen();
    void DateColumnsChosen();
    void FormatChosen();
    void TabChanged(int index);
    bool ApplySteps();
    // Stores a box's text under `key` by the key's rule; false when the rule
    // stops the apply.
    bool StoreTyped(const std::string& key, QLineEdit* box);
    void Refuse(const std::string& message, QLineEdit* box);
    void RecreatePicker();
    void Status(const QString& text);
    std::map<std::string, std::string> SourceSettings() const;

    ProcessWide& pw_;
    FolderChooser chooser_;
    frmSelectColumn* picker_ = nullptr;
    bool testRunning_ = false;
    bool applying_ = false;
    bool checkingDays_ = false;
    int lastTab_ = 0;

    QToolBar* myToolBar_;
    QTabWidget* tabs_;
    QLineEdit* txtSourceFolder_;
    QPushButton* btnFileBrowse_;
    QRadioButton* optArchiveSource_;
    QLineEdit* txtDaysToArchiveFiles_;
    QRadioButton* optRemoveSource_;
    QLineEdit* txtDaysToRemoveFiles_;
    QLineEdit* txtArchiveFolder_;
    QPushButton* btnArchiveBrowse_;
    QComboBox* cmbFileExtension_;
    QRadioButton* optSearchAllFiles_;
    QRadioButton* optDisableAllFiles_;
    QComboBox* cmbDataDelimiter_;
    QCheckBox* chkSortArray_;
    QCheckBox* chkHeaderRowExists_;
    QLineEdit* txtNumberHeaderRows_;
    QRadioButton* optWide_;
    QRadioButton* optNarrow_;
    QRadioButton* optDateOneColumn_;
    QRadioButton* optDateTwoColumns_;
    QLineEdit* txtDate_Col_;
    QPushButton* btnDate_;
    QFrame* frmTime_;
    QLineEdit* txtTime_Col_;
    QPushButton* btnTime_;
    QGroupBox* frmNarrowMap_;
    QLineEdit* txtResult_Col_;
    QPushButton* btnResult_;
    QLineEdit* txtTag_Col_;
    QPushButton* btnTag_;
    QPushButton* btnTestConnection_;
    QLabel* lblstatus2_;
};
