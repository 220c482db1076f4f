/*
 * Derives the pickers' colours from the caller's palette where a role fits, so they follow the
 * theme, and sets their font sizes in fixed pixels.
 */
#include "Views/BookingFlow/PickerStyle.h"

#include <QString>

namespace PickerStyle {

QFont font(Text style, QFont::Weight weight)
{
    QFont result;
    switch (style) {
    case Text::headline:
        result.setPixelSize(13);
        // A headline asked for at Normal, which is also the default argument, comes out DemiBold;
        // other weights pass through.
        result.setWeight(weight == QFont::Normal ? QFont::DemiBold : weight);
        return result;
    case Text::subheadline:
        result.setPixelSize(11);
        break;
    case Text::caption:
        result.setPixelSize(10);
        break;
    case Text::caption2:
        result.setPixelSize(10);
        break;
    }
    result.setWeight(weight);
    return result;
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor quaternary(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.25);
}

QColor orange()
{
    return QColor(255, 149, 0);
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha already there: 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QString colorStyle(const QColor &color)
{
    // HexArgb puts alpha first, so opaque orange gives "color: #ffff9500;".
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

} // namespace PickerStyle
