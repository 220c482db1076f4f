/*
 * Declares the colour look-ups of the Logs page: some depend only on a name or category, others
 * also take a QPalette for their text colours. The color overloads are told apart by their enum
 * argument.
 */
#pragma once

#include "Stores/LogCategory.h"
#include "ViewModels/Logs/LogOutputStyle.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"

#include <QColor>
#include <QPalette>
#include <QString>

// The named colours and category marks of the Logs page.
namespace LogsPalette {

enum class Named
{
    blue,
    green,
    orange,
    purple,
    red,
    yellow
};

QColor color(Named named);
QColor secondaryText(const QPalette &palette);
QColor color(LogOutputStyle::LineColor line, const QPalette &palette);
QColor color(LogsSettingsViewModel::PaletteRole role, const QPalette &palette);
QColor categoryColor(LogCategory category);
QString categorySymbol(LogCategory category);
QColor withAlpha(QColor color, double alpha);

} // namespace LogsPalette
