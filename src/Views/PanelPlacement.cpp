#include "Views/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {

QPoint topLeft(const QRect &iconGeometry, const QPoint &cursor, const QSize &panel,
               const QRect &screen)
{
    const QRect anchor = iconGeometry.isValid() ? iconGeometry : QRect(cursor, QSize(1, 1));
    const bool lowerHalf = anchor.center().y() > screen.center().y();
    int x = anchor.center().x() - panel.width() / 2;
    int y = lowerHalf ? anchor.top() - panel.height() : anchor.bottom() + 1;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height()));
    return {x, y};
}

} // namespace PanelPlacement
