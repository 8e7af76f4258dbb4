#pragma once

#include <QDialog>
#include <cstddef>
#include <string>
#include <vector>

#include "source/DataFilePreview.h"

struct ProcessWide;
class DataFileGridModel;
class QAction;
class QLabel;
class QTableView;
class QToolBar;

// The column picker of the source settings: the first lines of a data file
// as a grid (header rows shaded), from which the operator takes a column's
// number. The caller sets the properties, calls Load and, when it answers
// true, runs the window modally; ColumnSelected then holds the column taken
// (unchanged after Cancel).
class frmSelectColumn : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t MaxLines = 200;
    static constexpr std::size_t MaxBytes = std::size_t(4) << 20;
    // Rows highlighted in the chosen column.
    static constexpr int HighlightRows = 10;
    static constexpr const char* HelpTopic = "12379";

    explicit frmSelectColumn(ProcessWide& pw, QWidget* parent = nullptr);
    ~frmSelectColumn() override;

    void SelectColTitle(const QString& title) { title_ = title; }
    const QString& SelectColTitle() const { return title_; }
    void SelectFile(const std::string& file) { file_ = file; }
    const std::string& SelectFile() const { return file_; }
    // "," or TAB.
    void DataDelimiter(const std::string& delimiter) { delimiter_ = delimiter; }
    const std::string& DataDelimiter() const { return delimiter_; }
    void HeaderRows(std::size_t rows) { headerRows_ = rows; }
    std::size_t HeaderRows() const { return headerRows_; }
    // 1-based; in: the current column, out: the one taken.
    void ColumnSelected(long column) { columnSelected_ = column; }
    long ColumnSelected() const { return columnSelected_; }

    // Reads the file into the grid and highlights the current column. False,
    // after telling the operator why, when there is nothing to show.
    bool Load();
    const DataFilePreview& Preview() const { return preview_; }

    // The operator's commands. Columns are 1-based.
    void HighlightColumn(int column);
    void TakeColumn(int column);
    // The column last clicked (or highlighted); 0 when none.
    int ActiveColumn() const;
    void ButtonClick(const QString& key);

    QTableView* grdData() const { return grdData_; }
    QLabel* lblFile() const { return lblFile_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProcessWide& pw_;
    QString title_;
    std::string file_;
    std::string delimiter_ = ",";
    std::size_t headerRows_ = 0;
    long columnSelected_ = 0;
    DataFilePreview preview_;
    QToolBar* myToolBar_;
    QLabel* lblFile_;
    QTableView* grdData_;
    DataFileGridModel* model_;
};
