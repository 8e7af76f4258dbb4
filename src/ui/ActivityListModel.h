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
    void Clear();
    const ActivityList& Lines() const { return list_; }

private:
    ActivityList list_;
};
