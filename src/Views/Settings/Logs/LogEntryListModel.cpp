/*
 * Serves day groups and their entries to a view as a two-level tree. A row's place is coded in the
 * index itself: internalId is 0 for a group row and the group's position plus one for an entry.
 * index(), parent(), rowCount() and entryAt() therefore work by arithmetic on m_groups and need no
 * node objects. setGroups() swaps all groups in one reset, which invalidates earlier indexes and
 * the pointers that entryAt() gave out.
 */
#include "Views/Settings/Logs/LogEntryListModel.h"

LogEntryListModel::LogEntryListModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

void LogEntryListModel::setGroups(QList<LogsSettingsViewModel::DayGroup> groups)
{
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
}

const LogEntry *LogEntryListModel::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == groupRow)
        return nullptr;
    // Undoes the plus one: internalId 3 means the group at position 2. An id or row beyond the
    // present groups gives null instead of an out-of-range read.
    const auto group = static_cast<qsizetype>(index.internalId() - 1);
    if (group >= m_groups.size() || index.row() >= m_groups.at(group).entries.size())
        return nullptr;
    return &m_groups.at(group).entries.at(index.row());
}

QModelIndex LogEntryListModel::indexOf(const QUuid &id) const
{
    // Linear search through the groups; an id found in none of them gives an invalid index.
    for (qsizetype group = 0; group < m_groups.size(); ++group) {
        const auto &entries = m_groups.at(group).entries;
        for (qsizetype row = 0; row < entries.size(); ++row) {
            if (entries.at(row).id == id)
                return createIndex(static_cast<int>(row), 0, static_cast<quintptr>(group + 1));
        }
    }
    return {};
}

QModelIndex LogEntryListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, 0, groupRow) : QModelIndex();
    // Entries have no children, so a parent that is not a group row is turned away.
    if (parent.internalId() != groupRow || row >= m_groups.at(parent.row()).entries.size())
        return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex LogEntryListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == groupRow)
        return {};
    // An entry with internalId 3 has the group at row 2 as its parent.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, groupRow);
}

int LogEntryListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    if (parent.internalId() != groupRow)
        return 0;
    return static_cast<int>(m_groups.at(parent.row()).entries.size());
}

int LogEntryListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant LogEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (const LogEntry *entry = entryAt(index)) {
        if (role == Qt::DisplayRole)
            return LogsSettingsViewModel::baseTitle(entry->summary);
        // The row's icon shows the outcome; a screen reader hears it in the whole summary.
        if (role == Qt::AccessibleTextRole)
            return entry->summary;
        if (role == EntryIdRole)
            return entry->id;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_groups.at(index.row()).label;
    return {};
}

Qt::ItemFlags LogEntryListModel::flags(const QModelIndex &index) const
{
    // An entry can be selected; a group heading is only enabled.
    if (!entryAt(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
