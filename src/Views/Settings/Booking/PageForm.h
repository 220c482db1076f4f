#pragma once

#include "Views/TextStyles.h"

#include <QColor>
#include <QString>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The grouped form of the Calendar, Book Now and Book Missed pages: a scroll area holding titled
// sections with a framed body each, and the labels and switches they are made of.
namespace PageForm {

// The page's scroll area, filling `page`, and the column its sections go into.
QVBoxLayout *scrollingColumn(QWidget &page, QScrollArea *&scrollArea);
// A titled section appended to the column; returns its body's layout.
QVBoxLayout *section(QVBoxLayout &column, const QString &title, int spacing,
                     QWidget **body = nullptr);
// A label of fixed program text in the given style.
QLabel *label(const QString &text, TextStyle style = TextStyle::body, bool secondary = false);
// A switch whose row holds the title above its caption.
QCheckBox *switchRow(QVBoxLayout &into, const QString &title, const QString &caption);
// A symbol in its tint, then the text in the caption style and the secondary colour.
QWidget *explanationRow(const QString &symbol, const QColor &tint, const QString &text);

void setTextColor(QLabel &label, const QColor &color);
QColor secondaryText(const QWidget &widget);

inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor red{0xFF, 0x3B, 0x30};
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor blue{0x00, 0x7A, 0xFF};
inline const QColor purple{0xAF, 0x52, 0xDE};

} // namespace PageForm
