#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The keys a priority list shows, as the rows its view drags. A drag carries the list's own
// MIME type with the id of that one drag and the dragged keys; only the drag this list started
// last, still unfinished, may drop here. Data from another list, another type or outside text is
// refused, and once a drag ends (dropped or given up) nothing of it is kept.
class SessionPriorityListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static inline const QString mimeType = QStringLiteral("application/x-ondrel-priority-rows");

    // Visible keys in their shown order, the source offsets among them and the destination.
    using MoveHandler = std::function<void(const QStringList &, const QList<int> &, int)>;

    explicit SessionPriorityListModel(QObject *parent = nullptr);

    const QStringList &keys() const { return m_keys; }
    void setKeys(const QStringList &keys);
    void setRowHeights(const QList<int> &heights);
    void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
    bool hasPendingDrag() const { return m_pendingDrag.has_value(); }
    // The drag ended without a drop here.
    void endDrag();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // Hands the move to the owner once and reports false, so the view removes nothing itself.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    struct Payload
    {
        QUuid drag;
        QStringList keys;
    };
    std::optional<Payload> decode(const QMimeData *data) const;
    std::optional<QList<int>> offsets(const QStringList &draggedKeys) const;

    QStringList m_keys;
    QList<int> m_heights;
    MoveHandler m_onMove;
    mutable std::optional<QUuid> m_pendingDrag;
};
