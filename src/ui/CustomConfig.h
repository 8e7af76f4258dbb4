#pragma once

#include <QDialog>
#include <QString>

#include "ui/SourceColumnPicker.h"

struct ProcessWide;
class ColumnMappingsPage;
class QAction;
class QLabel;
class QTabWidget;
class QToolBar;
class SourceFilesPage;

// The settings of the SCADA CSV source ("X27350\..."), one page per tab:
// where the data files are, which files, how they are split, and what
// happens to old files; the date/time and (narrow format) tag and value
// columns. Loads from the configuration when made; Apply stores into the
// configuration in memory, Save also writes the file. A change of the source
// settings reaches the next import: the data source kept between imports is
// dropped, so that the next import makes a new one from the settings applied.
class CustomConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "12379";

    explicit CustomConfig(ProcessWide& pw, QWidget* parent = nullptr);
    ~CustomConfig() override;

    // Fills the pages from the configuration; false (after its message) when
    // that failed.
    bool RefreshFromConfig();
    // Checks every box, then stores the values; each box shows what was
    // stored. False at the first refused box (its one message shown, focus
    // on it, nothing stored; BoxRefused) or when storing failed.
    bool ApplySettings();
    bool BoxRefused() const { return boxRefused_; }
    // The toolbar's commands by key: "check", "save", "help", "close".
    void ButtonClick(const QString& key);
    QAction* Action(const QString& key) const;

private:
    void Status(const QString& text);
    void ApplyFailed();

    ProcessWide& pw_;
    bool boxRefused_ = false;

    QToolBar* myToolBar_;
    QTabWidget* tabs_;
    SourceFilesPage* files_;
    ColumnMappingsPage* columns_;
    QLabel* lblstatus2_;
    SourceColumnPicker picker_;
};
