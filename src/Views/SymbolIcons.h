#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The one table from the symbol names the program uses to the bundled SVG icons (Material Icons,
// compiled in as resources), drawn at any size in a palette colour.
namespace SymbolIcons {

// The application's own picture, drawn in its own colours.
inline const QString pickleballSymbol = QStringLiteral("figure.pickleball");

// Whether the table maps the symbol.
bool isKnown(const QString &symbol);
// Drawn in `tint`, or in the application palette's text colour when `tint` is invalid.
QPixmap pixmap(const QString &symbol, int size, const QColor &tint = QColor());
// The application's own picture, a pickleball, in full colour.
QPixmap pickleball(int size);
// Every symbol name the table maps.
QStringList symbolNames();
// The SVG behind a symbol rendered in `color` (its own colours when `color` is invalid) at
// `size` device pixels; null for an unknown symbol or an empty size.
QPixmap rendered(const QString &symbol, QSize size, const QColor &color);

} // namespace SymbolIcons
