#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "ui/SourceFilesPage.h"

struct ProcessWide;
class frmSelectColumn;
class QWidget;

// The column picker of the source settings: it shows the data file the
// reader would read first (the same folder, mask and order), split as the
// settings say, so that the operator can point at a column. One picker window
// lives with the dialog; a new folder calls for a new one.
class SourceColumnPicker {
public:
    // The data files as the settings shown describe them.
    using Files = std::function<DataFilesChosen()>;

    SourceColumnPicker(ProcessWide& pw, QWidget* owner, Files files);

    void Recreate();
    void Close();
    // Shows the file, opened at column `current`; the column taken, nothing
    // when none was.
    std::optional<long> Pick(const QString& title, long current);

private:
    // The picker set to the first data file; null (after the message) when
    // the folder holds none.
    frmSelectColumn* Prepare(const QString& title, long current, std::string& file);

    ProcessWide& pw_;
    QWidget* owner_;
    Files files_;
    QPointer<frmSelectColumn> picker_;
};
