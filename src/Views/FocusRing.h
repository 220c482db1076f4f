#pragma once

class QColor;
class QPainter;
class QRect;
class QWidget;

// The ring a self-drawn control shows while the keyboard has put the focus on it, as the
// platform's own buttons do: none for focus that came with a click or with the window.
namespace FocusRing {

bool shows(const QWidget &widget);
// A 2-pixel frame just inside `rect`.
void paint(QPainter &painter, const QRect &rect, const QColor &color);

} // namespace FocusRing
