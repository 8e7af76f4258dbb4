/*
 * Presents ActivityList as a flat Qt list model. data expands tabs for display and tooltips and
 * offers the raw line under RawTextRole. Add and Clear wrap the list changes in Qt's insert or
 * reset notifications, so attached views stay in step.
 */
#include "ui/ActivityListModel.h"

int ActivityListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(list_.Lines().size());
}

QString ActivityListModel::DisplayText(const QString& line) {
    if (!line.contains(QLatin1Char('\t'))) return line;
    QString out;
    out.reserve(line.size() + 4 * kTabStop);
    for (const QChar c : line) {
        if (c != QLatin1Char('\t')) {
            out += c;
            continue;
        }
        // For example, "ab\tc" gets 6 blanks, so "c" starts at column 8. A tab after 7 characters
        // would get 1 blank, so it gets 9 instead and the text resumes at column 16.
        qsizetype blanks = kTabStop - out.size() % kTabStop;
        if (blanks < 2) blanks += kTabStop;
        out += QString(blanks, QLatin1Char(' '));
    }
    return out;
}

QVariant ActivityListModel::data(const QModelIndex& index, int role) const {
    // A row past the end, such as one queued before a Clear, gives an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QString line = QString::fromStdString(list_.Lines()[static_cast<size_t>(index.row())]);
    if (role == RawTextRole) return line;
    // The tooltip shows the same expanded text as the list.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return DisplayText(line);
}

QModelIndex ActivityListModel::Add(const std::string& line) {
    const size_t n = list_.Lines().size();
    // Near the bounds of ActivityList, the add may empty the list, so views are reset rather than
    // told of one inserted row.
    if (n > ActivityList::kClearBefore || n + 1 > ActivityList::kClearAfter) {
        beginResetModel();
        list_.Add(line);
        endResetModel();
    } else {
        beginInsertRows({}, static_cast<int>(n), static_cast<int>(n));
        list_.Add(line);
        endInsertRows();
    }
    return list_.Lines().empty() ? QModelIndex() : index(rowCount() - 1);
}

void ActivityListModel::Clear() {
    beginResetModel();
    list_.Clear();
    endResetModel();
}
