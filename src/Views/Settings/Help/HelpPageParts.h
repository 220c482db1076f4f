#pragma once

#include "Views/TextStyles.h"

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;
class UserDefaults;

// Small pieces the help pages share: plain-text labels in the app font, section frames and the
// tints their rows use.
namespace HelpPageParts {

// Plain text, never rich: the help pages show feed text and file names. Follows the text size
// stored in `defaults`.
QLabel *label(const QString &text, TextStyle style, UserDefaults &defaults,
              std::optional<QFont::Weight> weight = std::nullopt);
void makeSecondary(QWidget &widget);
// The row tints by name, "indigo" and "teal" included.
QColor tint(const QString &name);
QLabel *icon(const QString &symbol, const QColor &tint, int size, QWidget *parent = nullptr);
// A titled framed block inside a page's column; the body's layout is returned.
QVBoxLayout *section(QVBoxLayout &column, const QString &title);

} // namespace HelpPageParts
