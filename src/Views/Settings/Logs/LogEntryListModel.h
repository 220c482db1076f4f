#pragma once

#include "ViewModels/Logs/LogsSettingsViewModel.h"

#include <QAbstractItemModel>

// The day groups of the Logs page as a two-level tree: one row per group, its entries below.
// Rebuilt whole from the page model on every change; 200 entries at most keep that cheap.
class LogEntryListModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role
    {
        EntryIdRole = Qt::UserRole + 1
    };

    explicit LogEntryListModel(QObject *parent = nullptr);

    void setGroups(QList<LogsSettingsViewModel::DayGroup> groups);
    const QList<LogsSettingsViewModel::DayGroup> &groups() const { return m_groups; }
    // None for a group row.
    const LogEntry *entryAt(const QModelIndex &index) const;
    QModelIndex indexOf(const QUuid &id) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static constexpr quintptr groupRow = 0;

    QList<LogsSettingsViewModel::DayGroup> m_groups;
};
