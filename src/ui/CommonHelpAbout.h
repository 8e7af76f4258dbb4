#pragma once

#include <QDialog>

class QTableWidget;

// The About window: description, version, build numbers and product number
// in a read-only grid, the legal notice, two links to the maker's site and
// a Close button.
class CommonHelpAbout : public QDialog {
    Q_OBJECT
public:
    explicit CommonHelpAbout(QWidget* parent = nullptr);
    QTableWidget* Grid() const { return grid_; }

private:
    QTableWidget* grid_;
};
