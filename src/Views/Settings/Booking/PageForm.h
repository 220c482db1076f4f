#pragma once

#include "Views/TextStyles.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class UserDefaults;
class WholeRowToggleStyle;

// The grouped form of the Calendar, Book Now and Book Missed pages: a scroll area holding titled
// sections with a framed body each, and the labels and switches they are made of.
namespace PageForm {

// The page's scroll area, filling `page`, and the column its sections go into.
QVBoxLayout *scrollingColumn(QWidget &page, QScrollArea *&scrollArea);
// A titled section appended to the column; returns its body's layout.
QVBoxLayout *section(QVBoxLayout &column, const QString &title, int spacing, UserDefaults &defaults,
                     QWidget **body = nullptr);
// A label of fixed program text in the given style, sized by the text size in `defaults`.
QLabel *label(const QString &text, UserDefaults &defaults, TextStyle style = TextStyle::body,
              bool secondary = false, std::optional<QFont::Weight> weight = std::nullopt);
// A whole-row switch whose label side holds its caption under the title.
WholeRowToggleStyle *switchRow(QVBoxLayout &into, const QString &title, const QString &caption,
                               UserDefaults &defaults);

void setTextColor(QLabel &label, const QColor &color);

} // namespace PageForm
