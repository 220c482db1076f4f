#pragma once

#include <QFont>

#include <QtGlobal>

// The named text styles of every panel and page.
enum class TextStyle
{
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// The one table of base sizes in pixels; a page's font is its style's base plus the stored text
// size offset.
namespace TextStyles {

int baseSize(TextStyle style);
// Never below 1 pixel, whatever offset a settings import stored.
int pixelSize(TextStyle style, qint64 offset);
QFont font(TextStyle style, qint64 offset = 0);

} // namespace TextStyles
