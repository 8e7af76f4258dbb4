/*
 * Keeps one frmSelectColumn window for the source settings and lets the operator pick a column
 * from a data file. Pick asks files_ for the current folder, mask, delimiter and header rows,
 * lists the matching files, and opens the window on the first one. The window is created lazily.
 * Because picker_ is a QPointer, it becomes null once the window is deleted.
 */
#include "ui/SourceColumnPicker.h"

#include <QDialog>

#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"
#include "source/SourceFiles.h"
#include "ui/frmSelectColumn.h"

SourceColumnPicker::SourceColumnPicker(ProcessWide& pw, QWidget* owner, Files files)
    : pw_(pw), owner_(owner), files_(std::move(files)) {}

void SourceColumnPicker::Recreate() {
    Close();
    picker_ = new frmSelectColumn(pw_, owner_);
}

// Deleting through data() on a null QPointer does nothing, and afterwards picker_ is null, so the
// next Prepare creates a new window.
void SourceColumnPicker::Close() { delete picker_.data(); }

frmSelectColumn* SourceColumnPicker::Prepare(const QString& title, long current, std::string& file) {
    const DataFilesChosen files = files_();
    const auto names =
        ListDataFiles(FileSystem::NativePath(files.folder), files.mask.empty() ? std::string("*") : files.mask);
    if (!names || names->empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to retrieve data, no file found.", MsgBox::Exclamation,
                                     std::string("Selecting Column to Map"));
        return nullptr;
    }
    if (!picker_) Recreate();
    // The folder already ends with a separator, so the first listed name is appended directly.
    file = files.folder + names->front();
    picker_->SelectColTitle(title);
    picker_->ColumnSelected(current);
    picker_->SelectFile(file);
    picker_->DataDelimiter(files.delimiter);
    picker_->HeaderRows(files.headerRows);
    return picker_;
}

std::optional<long> SourceColumnPicker::Pick(const QString& title, long current) {
    std::string file;
    frmSelectColumn* picker = Prepare(title, current, file);
    if (!picker || !picker->Load()) return std::nullopt;
    // A cancelled dialog or a column of 0 or less counts as no choice.
    if (picker->exec() != QDialog::Accepted || picker->ColumnSelected() <= 0) return std::nullopt;
    return picker->ColumnSelected();
}
