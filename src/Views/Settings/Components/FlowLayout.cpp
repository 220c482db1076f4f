/*
 * Breaks a list of items into lines in arrange(), on which the height, the ideal size and the
 * final placing all build, so the height announced for a width matches the lines placed at that
 * width. Nothing is cached: each call measures the items again. The layout owns its items until
 * takeAt() hands them out.
 */
#include "Views/Settings/Components/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <limits>

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Taking from the front shifts the rest down, and the null from an empty list ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

namespace {

// An item at its ideal width, as tall as it needs to be there: a wrapping label inside it may
// need more lines than its ideal size allows for.
QSize placedSize(const QLayoutItem &item)
{
    QSize size = item.sizeHint();
    if (item.hasHeightForWidth())
        size.setHeight(std::max(size.height(), item.heightForWidth(size.width())));
    return size;
}

} // namespace

QList<FlowLayout::Row> FlowLayout::arrange(int width) const
{
    // Starting with an empty line keeps rows.last() valid; it is still empty at the end only when
    // there are no items.
    QList<Row> rows{Row{}};
    for (int index = 0; index < m_items.size(); ++index) {
        const QSize size = placedSize(*m_items.at(index));
        // With spacing 8 and a width of 100, items of 50 and 40 share a line (98), while a third
        // of 30 would make 136 and starts the next. An empty line takes any item, however wide.
        if (!rows.last().indices.isEmpty() &&
            qint64(rows.last().width) + m_spacing + size.width() > width)
            rows.append(Row{});
        Row &row = rows.last();
        row.width = row.indices.isEmpty() ? size.width() : row.width + m_spacing + size.width();
        row.height = std::max(row.height, size.height());
        row.indices.append(index);
    }
    rows.removeIf([](const Row &row) { return row.indices.isEmpty(); });
    return rows;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    // Like the box layouts: a changed set of items is laid out again at the next activation.
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how Qt finds the end of a layout.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *taken = m_items.takeAt(index);
    invalidate();
    return taken;
}

int FlowLayout::spacing() const
{
    return m_spacing;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QList<Row> rows = arrange(width);
    if (rows.isEmpty())
        return 0;
    // Spacing lies only between lines: three lines have two gaps.
    int height = m_spacing * int(rows.size() - 1);
    for (const Row &row : rows)
        height += row.height;
    return height;
}

QSize FlowLayout::sizeHint() const
{
    // With practically unlimited width everything lands on one line, whose size is the ideal one.
    const QList<Row> rows = arrange(std::numeric_limits<int>::max());
    if (rows.isEmpty())
        return {0, 0};
    return {rows.first().width, rows.first().height};
}

QSize FlowLayout::minimumSize() const
{
    // The narrowest width that holds the widest item, with the height the lines need there.
    int widest = 0;
    for (const QLayoutItem *item : m_items)
        widest = std::max(widest, item->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    int y = rect.top();
    for (const Row &row : arrange(rect.width())) {
        int x = rect.left();
        for (const int index : row.indices) {
            QLayoutItem *item = m_items.at(index);
            const QSize size = placedSize(*item);
            item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_spacing;
        }
        y += row.height + m_spacing;
    }
}
