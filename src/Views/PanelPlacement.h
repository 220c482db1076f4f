#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the tray panel goes: under the icon (or the cursor when the tray gives no geometry), above
// it when the icon sits in the lower half of the screen, always on screen.
namespace PanelPlacement {

QPoint topLeft(const QRect &iconGeometry, const QPoint &cursor, const QSize &panel,
               const QRect &screen);
// Where a panel already open goes when its size changes: where it is, moved only as far as it
// takes to lie inside the screen again.
QPoint keptInside(const QRect &panel, const QRect &screen);

} // namespace PanelPlacement
