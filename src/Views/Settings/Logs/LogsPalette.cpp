/*
 * Turns the enums of the Logs page into colours and symbol names. The overloads for line colours
 * and palette roles map to a Named colour where one applies and otherwise fall back to a text
 * colour of the given palette, so plain text follows the active theme while the marks keep fixed
 * colours.
 */
#include "Views/Settings/Logs/LogsPalette.h"

namespace LogsPalette {

QColor color(Named named)
{
    switch (named) {
    case Named::blue:
        return {0x0a, 0x84, 0xff};
    case Named::green:
        return {0x28, 0xa7, 0x45};
    case Named::orange:
        return {0xf0, 0x8c, 0x00};
    case Named::purple:
        return {0xa0, 0x50, 0xd2};
    case Named::red:
        return {0xe0, 0x30, 0x2a};
    case Named::yellow:
        return {0xff, 0xcc, 0x00};
    }
    // Reached only with a value outside the enum; the result is an invalid QColor. The switch has
    // no default, so compilers can warn when a new enumerator is not handled.
    return {};
}

QColor secondaryText(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor color(LogOutputStyle::LineColor line, const QPalette &palette)
{
    switch (line) {
    case LogOutputStyle::LineColor::green:
        return color(Named::green);
    case LogOutputStyle::LineColor::orange:
        return color(Named::orange);
    case LogOutputStyle::LineColor::red:
        return color(Named::red);
    case LogOutputStyle::LineColor::primary:
        // Primary text has no fixed colour and takes the palette's text colour below.
        break;
    }
    return palette.color(QPalette::Text);
}

QColor color(LogsSettingsViewModel::PaletteRole role, const QPalette &palette)
{
    switch (role) {
    case LogsSettingsViewModel::PaletteRole::orange:
        return color(Named::orange);
    case LogsSettingsViewModel::PaletteRole::green:
        return color(Named::green);
    case LogsSettingsViewModel::PaletteRole::red:
        return color(Named::red);
    case LogsSettingsViewModel::PaletteRole::secondaryText:
        break;
    }
    return secondaryText(palette);
}

QColor categoryColor(LogCategory category)
{
    switch (category) {
    case LogCategory::sync:
        return color(Named::blue);
    case LogCategory::booking:
        return color(Named::green);
    case LogCategory::settings:
        return color(Named::purple);
    }
    return {};
}

QString categorySymbol(LogCategory category)
{
    switch (category) {
    case LogCategory::sync:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case LogCategory::booking:
        return QStringLiteral("calendar.badge.plus");
    case LogCategory::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

// Alpha runs from 0.0, transparent, to 1.0, opaque. The colour is passed by value, so the caller's
// own stays unchanged.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace LogsPalette
