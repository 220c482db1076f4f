/*
 * Looks up a style's base size, adds the user's offset and builds a font from the result.
 */
#include "Views/TextStyles.h"

#include <algorithm>

namespace TextStyles {

int baseSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    }
    return 13;
}

int pixelSize(TextStyle style, qint64 offset)
{
    // Bounding the offset first keeps the sum and the cast to int from overflowing. Body text with
    // offset -30 gives 13 - 30 = -17, which is raised to 1.
    const qint64 bounded = std::clamp<qint64>(offset, -1000, 1000);
    return static_cast<int>(std::max<qint64>(1, baseSize(style) + bounded));
}

QFont font(TextStyle style, qint64 offset)
{
    QFont result;
    result.setPixelSize(pixelSize(style, offset));
    // Headline shares body's 13 pixels and differs only in weight.
    if (style == TextStyle::headline)
        result.setWeight(QFont::DemiBold);
    return result;
}

} // namespace TextStyles
