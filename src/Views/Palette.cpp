/*
 * Maps each colour name to a fixed RGB value, and reads accent and secondary text from the given
 * widget's palette at the time of the call, so a colour that was kept does not follow a later
 * theme change.
 */
#include "Views/Palette.h"

#include <QPalette>
#include <QWidget>

namespace Palette {

QColor color(NamedColor name)
{
    switch (name) {
    case NamedColor::red:
        return {0xff, 0x3b, 0x30};
    case NamedColor::orange:
        return {0xff, 0x95, 0x00};
    case NamedColor::yellow:
        return {0xff, 0xcc, 0x00};
    case NamedColor::green:
        return {0x34, 0xc7, 0x59};
    case NamedColor::blue:
        return {0x00, 0x7a, 0xff};
    case NamedColor::purple:
        return {0xaf, 0x52, 0xde};
    case NamedColor::gray:
        return {0x8e, 0x8e, 0x93};
    }
    // Reached only by a value outside the enumeration; a default QColor is invalid, not black.
    return {};
}

QColor accent(const QWidget &widget)
{
    return widget.palette().color(QPalette::Highlight);
}

QColor secondaryText(const QWidget &widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

} // namespace Palette
