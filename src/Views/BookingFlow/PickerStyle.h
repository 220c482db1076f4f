#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// Fonts and colours the two booking pickers share.
namespace PickerStyle {

enum class Text
{
    headline,
    subheadline,
    caption,
    caption2
};

QFont font(Text style, QFont::Weight weight = QFont::Normal);

QColor accent(const QPalette &palette);
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
QColor quaternary(const QPalette &palette);
QColor orange();
QColor withOpacity(QColor color, double opacity);

// "color: #rrggbbaa" for a label's style sheet.
QString colorStyle(const QColor &color);

} // namespace PickerStyle
