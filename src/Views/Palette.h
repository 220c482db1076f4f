#pragma once

#include <QColor>

class QWidget;

// The named colours of every window; accent and secondary text come from the widget's palette so
// they follow the desktop theme.
namespace Palette {

enum class NamedColor
{
    red,
    orange,
    yellow,
    green,
    blue,
    purple,
    gray
};

QColor color(NamedColor name);
QColor accent(const QWidget &widget);
QColor secondaryText(const QWidget &widget);

} // namespace Palette
