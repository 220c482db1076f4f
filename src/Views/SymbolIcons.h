#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The one table from the symbol names the panel uses to freedesktop icon names, with a fallback
// drawn here when the icon theme lacks one.
namespace SymbolIcons {

QIcon icon(const QString &symbol);
QPixmap pixmap(const QString &symbol, int size, const QColor &tint = QColor());
// The application's own picture, a pickleball, in full colour.
QPixmap pickleball(int size);

} // namespace SymbolIcons
