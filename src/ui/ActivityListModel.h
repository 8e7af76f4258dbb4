#pragma once

#include <QAbstractListModel>
#include <string>

#include "foundation/ActivityList.h"

// The main window's activity list as a Qt model, bounded by the rules of
// ActivityList (emptied rather than ever holding more than 20000 lines).
class ActivityListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Adds a line; the index of the new line.
    QModelIndex Add(const std::string& line);
    // A line as the list shows it (in a fixed-width font): each tab becomes
    // the blanks up to the next tab stop, every kTabStop characters, and at
    // least two, so that the columns a tab separates (a variable's name and
    // its value) never touch. The line as added is the RawTextRole.
    static constexpr int kTabStop = 8;
    static constexpr int RawTextRole = Qt::UserRole;
    static QString DisplayText(const QString& line);
    void Clear();
    const ActivityList& Lines() const { return list_; }

private:
    ActivityList list_;
};
