#pragma once

#include "Views/TextStyles.h"

#include <QFont>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QScrollArea;
class QWidget;
class UserDefaults;

// The pieces the session pop-overs and the dates sheet share. Every text is plain, since most
// of it comes from the club.
namespace PopoverParts {

QLabel *plainLabel(const QString &text, TextStyle style, UserDefaults &defaults, QWidget *parent,
                   std::optional<QFont::Weight> weight = {});
QLabel *secondaryLabel(const QString &text, TextStyle style, UserDefaults &defaults,
                       QWidget *parent, std::optional<QFont::Weight> weight = {});
// A selectable text in a scroll area that grows with the text up to `maximumHeight`.
QScrollArea *cappedText(const QString &text, int width, int maximumHeight, UserDefaults &defaults,
                        QWidget *parent);
QFrame *divider(QWidget *parent);
// Places a pop-over below the anchor's middle, or on its trailing edge, and shows it.
void showBelow(QWidget &popover, const QWidget &anchor);
void showBeside(QWidget &popover, const QWidget &anchor);

} // namespace PopoverParts
