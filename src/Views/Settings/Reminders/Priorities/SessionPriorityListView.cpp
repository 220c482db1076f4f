/*
 * Places a widget on each model row and takes its own height from those widgets, so it does not
 * scroll by itself. setContent picks the visible items, rebuild makes their cells, and measure
 * passes the heights to the model and fixes the list's height. In a drag the view works out the
 * destination, while the model checks the data and sends the move back through m_onMove. The rows
 * change only when the owner calls setContent again.
 */
#include "Views/Settings/Reminders/Priorities/SessionPriorityListView.h"

#include "Platform/Clock.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "ViewModels/Reminders/SessionPriorityRows.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityListModel.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityRowView.h"

#include <QAccessibleWidget>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each row sits in a cell this much taller than itself, half above and half below.
constexpr int cellPadding = SessionPriorityRows::rowSpacing / 2;
// Used for the cell's margins and taken off the width in measure; the two must agree, or rows are
// measured at a width they don't get.
constexpr int sideMargin = 8;

// Qt reads an item view's cells from its model and never reaches widgets placed on them; here the
// rows are widgets (a check box and two buttons each), so a screen reader reads the list as the
// widgets it holds.
QAccessibleInterface *listOfRowWidgets(const QString &key, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Qt asks with the names of an object's class and its base classes in turn, so the name alone
    // singles out this list.
    if (key == QLatin1String("SessionPriorityListView"))
        return new QAccessibleWidget(widget, QAccessible::List);
    // The viewport, which holds the rows, is read as the plain widget it is as well.
    if (key == QLatin1String("QWidget") &&
        qobject_cast<SessionPriorityListView *>(widget->parentWidget()))
        return new QAccessibleWidget(widget, QAccessible::Client);
    // Null declines the object and leaves it to Qt's other factories.
    return nullptr;
}

} // namespace

SessionPriorityListView::SessionPriorityListView(Context context, QWidget *parent)
    : QListView(parent)
    , m_context(context)
    , m_model(new SessionPriorityListModel(this))
{
    // A static local runs its initialiser once, so the factory is installed a single time however
    // many lists are made.
    static const bool readAsWidgets = [] {
        QAccessible::installFactory(listOfRowWidgets);
        return true;
    }();
    Q_UNUSED(readAsWidgets);
    setAccessibleName(QStringLiteral("Session Priorities"));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setAlternatingRowColors(false);
    // The list is as tall as its rows, so scrolling is left to whatever contains it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows can differ in height, so the view must ask for each size instead of reusing the first.
    setUniformItemSizes(false);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // m_onMove is looked up at the time of the drop, so setHandlers may be called later or again.
    m_model->setMoveHandler([this](const QStringList &keys, const QList<int> &from, int to) {
        if (m_onMove)
            m_onMove(keys, from, to);
    });
    setFixedHeight(listHeight());
}

void SessionPriorityListView::setHandlers(ToggleHandler onToggle, MoveHandler onMove)
{
    m_onToggle = std::move(onToggle);
    m_onMove = std::move(onMove);
}

// Rebuilds all rows at each call, even for equal content, so row pointers from rows() do not
// outlast it.
void SessionPriorityListView::setContent(const BotConfigStore::PriorityList &items,
                                         const std::optional<Club> &club,
                                         const std::optional<SessionCatalog> &catalog)
{
    m_visible = SessionPriorityRows::visibleItems(items, club, catalog);
    m_club = club;
    m_catalog = catalog;
    rebuild();
}

QStringList SessionPriorityListView::visibleKeys() const
{
    return SessionPriorityRows::keys(m_visible);
}

int SessionPriorityListView::listHeight() const
{
    return SessionPriorityRows::listHeight(visibleKeys(), m_rowHeights);
}

QString SessionPriorityListView::findId(const QString &key) const
{
    // The club id keeps the same key apart in two clubs' lists: key "a" at club 12 gives
    // "priority:12:a". Without a club the number is 0.
    return QStringLiteral("priority:") + QString::number(m_club ? m_club->id : 0) +
           QStringLiteral(":") + key;
}

void SessionPriorityListView::rebuild()
{
    // Old rows go with the model reset, deleted later: a row's own click may have led here.
    m_model->setKeys(visibleKeys());
    // These point into the cells that the reset has just given up.
    m_rows.clear();
    // Read once, so all rows are judged against the same moment.
    const QDateTime now = m_context.priorities.clock().now();
    for (int row = 0; row < m_visible.size(); ++row) {
        const BotConfigStore::PriorityRow &item = m_visible.at(row);
        auto *cell = new QWidget();
        cell->setAccessibleName(item->info().displayName);
        auto *layout = new QVBoxLayout(cell);
        layout->setContentsMargins(sideMargin, cellPadding, sideMargin, cellPadding);
        auto *rowView = new SessionPriorityRowView(item, m_catalog, now, m_context.defaults, cell);
        layout->addWidget(rowView);
        // The lambda keeps its own copy of item, because the reference points into m_visible,
        // which the next setContent replaces.
        connect(rowView, &SessionPriorityRowView::toggleRequested, this, [this, item] {
            if (m_onToggle)
                m_onToggle(item);
        });
        connect(rowView, &SessionPriorityRowView::calendarRequested, this,
                [this, item] { Q_EMIT calendarRequested(item); });
        connect(rowView, &SessionPriorityRowView::infoRequested, this,
                [this, item, rowView] { Q_EMIT infoRequested(item, rowView->infoButton()); });
        QStringList texts{item->info().displayName, item->info().detail};
        if (m_catalog)
            texts += m_catalog->chips(item->key());
        Findable::attach(*cell, m_context.appState, findId(item->key()), texts);
        // The view takes ownership of the cell. The index must already exist, which is why the
        // keys are set first.
        setIndexWidget(m_model->index(row), cell);
        m_rows.append(rowView);
    }
    // New rows need measuring even at an unchanged width, so the remembered width is made invalid.
    m_measuredWidth = -1;
    measure();
}

void SessionPriorityListView::measure()
{
    // The width left for a row: a viewport of 416 less 8 on either side gives 400.
    const int width = viewport()->width() - 2 * sideMargin;
    if (width == m_measuredWidth)
        return;
    // Stored before the height is fixed below. That can resize the list and call measure again,
    // which then stops at the width check.
    m_measuredWidth = width;
    QList<int> cellHeights;
    for (SessionPriorityRowView *rowView : std::as_const(m_rows)) {
        // Wrapped content gets taller as the row gets narrower, so such a row is asked for its
        // height at this exact width.
        const int height = rowView->hasHeightForWidth() ? rowView->heightForWidth(width)
                                                        : rowView->sizeHint().height();
        // Holds the bare row height, while the model gets it with the spacing added: a row of 40
        // with a spacing of 6 makes a cell of 46. Entries of keys no longer shown stay in the
        // hash.
        m_rowHeights.insert(rowView->item()->key(), height);
        cellHeights.append(height + SessionPriorityRows::rowSpacing);
    }
    m_model->setRowHeights(cellHeights);
    setFixedHeight(listHeight());
}

void SessionPriorityListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    measure();
}

bool SessionPriorityListView::accepts(const QMimeData *dropped) const
{
    // The position is given as -1 because the model's check doesn't look at it.
    return m_model->canDropMimeData(dropped, Qt::MoveAction, -1, -1, {});
}

int SessionPriorityListView::destinationRow(const QPoint &position) const
{
    // Below the last row there is no index, so the destination is the end.
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return m_model->rowCount();
    const QRect rect = visualRect(index);
    // The upper half of a row means before it, the lower half after it. For row 2 at y 92 with
    // height 46 the centre is 114, so 114 gives 2 and 115 gives 3.
    return position.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void SessionPriorityListView::startDrag(Qt::DropActions supportedActions)
{
    QListView::startDrag(supportedActions);
    // The base call returns only when the drag is over. A drop here has cleared the id already;
    // this covers a drag given up or released elsewhere.
    m_model->endDrag();
}

void SessionPriorityListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // The base handler is not called, so the dragging state, which the drop indicator depends on,
    // is set here.
    setState(QAbstractItemView::DraggingState);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SessionPriorityListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // The base handler places the drop indicator and scrolls near the edges; it runs only for data
    // this list accepts.
    QListView::dragMoveEvent(event);
}

void SessionPriorityListView::dropEvent(QDropEvent *event)
{
    const bool accepted = accepts(event->mimeData());
    // Worked out before the drop is handed on, since the owner may rebuild the rows during that
    // call.
    const int destination = destinationRow(event->position().toPoint());
    if (accepted) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The result is false even after a move, so it says nothing about success and is not used.
        m_model->dropMimeData(event->mimeData(), Qt::MoveAction, destination, 0, {});
    } else {
        event->ignore();
        m_model->endDrag();
    }
    // The base handler is not called, so its closing steps are done here; the repaint removes the
    // drop indicator.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}
