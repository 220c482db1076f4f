/*
 * Keeps the shown keys with their cell heights and turns a drag into a move request. mimeData
 * packs a new drag id with the dragged keys, decode checks them when they come back, offsets finds
 * the rows they have now, and dropMimeData passes the result to the handler. The model never
 * reorders its own rows: a new order arrives only through setKeys.
 */
#include "Views/Settings/Reminders/Priorities/SessionPriorityListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSize>

#include <algorithm>

SessionPriorityListModel::SessionPriorityListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

// The heights belong to the old rows and go with them, so setRowHeights has to follow. A pending
// drag survives the reset, because its keys are looked up anew at the drop.
void SessionPriorityListModel::setKeys(const QStringList &keys)
{
    beginResetModel();
    m_keys = keys;
    m_heights.clear();
    endResetModel();
}

void SessionPriorityListModel::setRowHeights(const QList<int> &heights)
{
    // A list of another length was measured for other rows and is ignored; an equal one would only
    // make the view lay out again.
    if (heights == m_heights || heights.size() != m_keys.size())
        return;
    m_heights = heights;
    if (!m_keys.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_keys.size()) - 1), {Qt::SizeHintRole});
}

void SessionPriorityListModel::endDrag()
{
    m_pendingDrag.reset();
}

int SessionPriorityListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant SessionPriorityListModel::data(const QModelIndex &index, int role) const
{
    // Rows without a measured height yet fall through to an empty value. There is no display text,
    // since widgets placed on the rows draw them.
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    if (role == Qt::SizeHintRole && index.row() < m_heights.size())
        return QSize(0, m_heights.at(index.row()));
    if (role == Qt::UserRole)
        return m_keys.at(index.row());
    return {};
}

Qt::ItemFlags SessionPriorityListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the list itself. It alone takes drops, so rows land between
    // others and not on top of one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions SessionPriorityListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions SessionPriorityListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList SessionPriorityListModel::mimeTypes() const
{
    return {mimeType};
}

QMimeData *SessionPriorityListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < m_keys.size() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    // With null data the view starts no drag, and any earlier pending id is left as it was.
    if (rows.isEmpty())
        return nullptr;
    // Keys travel in shown order whatever the selection order: rows 3, 1, 3 lose the duplicate
    // above and become 1, 3.
    std::sort(rows.begin(), rows.end());
    QStringList keys;
    for (const int row : rows)
        keys.append(m_keys.at(row));

    // Replaces the previous id, so data from an earlier drag no longer decodes. The member is
    // mutable because Qt declares this method const.
    m_pendingDrag = QUuid::createUuid();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The id comes before the keys, and decode must read them in the same order.
    stream << *m_pendingDrag << keys;
    auto *data = new QMimeData();
    data->setData(mimeType, bytes);
    return data;
}

std::optional<SessionPriorityListModel::Payload>
SessionPriorityListModel::decode(const QMimeData *data) const
{
    if (!data || !m_pendingDrag || !data->hasFormat(mimeType))
        return std::nullopt;
    QDataStream stream(data->data(mimeType));
    Payload payload;
    stream >> payload.drag >> payload.keys;
    // Refuses cut-off data, the id of another drag and an empty key list.
    if (stream.status() != QDataStream::Ok || payload.drag != *m_pendingDrag ||
        payload.keys.isEmpty())
        return std::nullopt;
    return payload;
}

// All or nothing: with keys A, B, C, D, dragging B and D gives 1 and 3, but if D has left the list
// meanwhile the whole move is refused.
std::optional<QList<int>> SessionPriorityListModel::offsets(const QStringList &draggedKeys) const
{
    QList<int> rows;
    for (const QString &key : draggedKeys) {
        const qsizetype row = m_keys.indexOf(key);
        if (row < 0)
            return std::nullopt;
        rows.append(int(row));
    }
    return rows;
}

bool SessionPriorityListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int,
                                               int, const QModelIndex &) const
{
    if (action != Qt::MoveAction)
        return false;
    const std::optional<Payload> payload = decode(data);
    return payload && offsets(payload->keys);
}

bool SessionPriorityListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                            int, const QModelIndex &parent)
{
    if (action != Qt::MoveAction)
        return false;
    const std::optional<Payload> payload = decode(data);
    // Cleared after decode, which needs it, and before the handler runs, so the same data can't be
    // dropped twice.
    m_pendingDrag.reset();
    if (!payload)
        return false;
    const std::optional<QList<int>> from = offsets(payload->keys);
    if (!from)
        return false;
    int destination = row;
    // Qt passes -1 when the drop is not between two rows. It then means the row dropped on, or the
    // end: 4 in a list of four. The result counts the dragged rows as still in place.
    if (destination < 0)
        destination = parent.isValid() ? parent.row() : int(m_keys.size());
    destination = std::clamp(destination, 0, int(m_keys.size()));
    if (m_onMove)
        m_onMove(m_keys, *from, destination);
    return false;
}
