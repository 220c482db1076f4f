/*
 * Centres the panel on its anchor, flush above or below it, then shifts the result by the least
 * that brings it inside the screen.
 */
#include "Views/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {

QPoint topLeft(const QRect &iconGeometry, const QPoint &cursor, const QSize &panel,
               const QRect &screen)
{
    const QRect anchor = iconGeometry.isValid() ? iconGeometry : QRect(cursor, QSize(1, 1));
    const bool lowerHalf = anchor.center().y() > screen.center().y();
    int x = anchor.center().x() - panel.width() / 2;
    // bottom() is the last row inside a QRect: an icon at y 0, 24 high, has bottom 23, so the
    // panel starts at 24.
    int y = lowerHalf ? anchor.top() - panel.height() : anchor.bottom() + 1;
    return keptInside(QRect(QPoint(x, y), panel), screen);
}

QPoint keptInside(const QRect &panel, const QRect &screen)
{
    // The inner max keeps the upper bound from dropping below the lower one, as std::clamp
    // requires; a panel wider than the screen starts at its left edge.
    const int x = std::clamp(panel.left(), screen.left(),
                             std::max(screen.left(), screen.right() + 1 - panel.width()));
    const int y = std::clamp(panel.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - panel.height()));
    return {x, y};
}

} // namespace PanelPlacement
